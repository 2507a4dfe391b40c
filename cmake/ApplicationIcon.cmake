# The application icon: one drawing, rendered at build time to the PNG sizes of the desktop's icon
# themes. The desktop program carries the PNGs as its own picture, for desktops whose theme has
# none; an install puts the drawing and the PNGs into the hicolor theme under the program's id.

find_program(PLARION_RSVG_CONVERT rsvg-convert REQUIRED)  # Debian package librsvg2-bin

# plarion_add_application_icon(<target> <svg>): the PNGs become the target's resources
# ":/icon/<size>.png", and PLARION_APP_ID names the themed icon in its code.
function(plarion_add_application_icon target svg)
    set(pngs)
    foreach(size 16 22 24 32 48 64 128 256)
        set(folder ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps)
        set(png ${folder}/${PLARION_APP_ID}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${PLARION_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
            DEPENDS ${svg}
            VERBATIM)
        set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS ${size}.png)
        list(APPEND pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    qt_add_resources(${target} application-icon PREFIX /icon FILES ${pngs})
    install(FILES ${svg}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PLARION_APP_ID}.svg)
    target_compile_definitions(${target} PUBLIC PLARION_APP_ID="${PLARION_APP_ID}")
endfunction()

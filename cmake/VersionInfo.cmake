# Every executable carries a version-information block (company, product, version) that the
# program reads from its own file at start-up. It is generated from the values below and compiled
# into an ELF section named ".plarion_version".

# plarion_embed_version_info(<target>)
function(plarion_embed_version_info target)
    set(VERSION_MS "(${PROJECT_VERSION_MAJOR}u << 16) | ${PROJECT_VERSION_MINOR}u")
    set(VERSION_LS "(${PROJECT_VERSION_PATCH}u << 16) | ${PROJECT_VERSION_TWEAK}u")
    set(FILE_DESCRIPTION "${PLARION_PRODUCT}")
    set(INTERNAL_NAME "${target}")
    set(LEGAL_COPYRIGHT "Copyright (C) ${PLARION_COMPANY}")
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_versionblock.cpp)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/versionblock.cpp.in ${source} @ONLY)
    target_sources(${target} PRIVATE ${source})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()

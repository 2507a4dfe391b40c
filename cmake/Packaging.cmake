# The Debian package: "cpack -G DEB" in the build folder makes plarion_<version>_<arch>.deb of what
# "cmake --install" installs, under /usr.

set(CPACK_PACKAGE_NAME plarion)
set(CPACK_PACKAGE_VENDOR ${PLARION_COMPANY})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "split the files of a folder into numbered or dated sub-folders")
# Debian shows the description as it stands: lines of at most 80 characters, "." for a blank line.
set(CPACK_PACKAGE_DESCRIPTION [[
Plarion sorts the files in the top level of one folder into sub-folders of
another: by size (numbered folders up to a byte limit), by amount (numbered
folders of a fixed number of files) or by date (one folder per formatted file
time). It copies or moves, and never overwrites a file.
.
The package holds the desktop program plarion and the command-line program
plarion-cli.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLARION_COMPANY} <packages@plarion.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PLARION_WEB_HOST}/")
# The libraries the programs link come from dpkg-shlibdeps; the fonts are those the window asks
# for: Tahoma (fonts-wine), and the faces that cover Arabic, Hebrew and the CJK languages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-dejavu-core, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

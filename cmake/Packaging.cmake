# The Debian package, made by CPack's DEB generator (scripts/package drives it). Its
# dependencies come from dpkg-shlibdeps; the file triggers of shared-mime-info, man-db and
# desktop-file-utils take up the file types, pages and desktop entry, so the package needs
# no maintainer scripts.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cvsaver)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "cvsaver")
set(CPACK_PACKAGE_CONTACT "${CV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "water-animated picture screensavers for X11")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "cvsaver shows slideshows in which the masked parts of each picture ripple\n"
    "like water, optionally under rain or snow, with water sounds and music.\n"
    "A screensaver is the engine cvsaver with a content package appended: the\n"
    "pictures, the settings and the author's configuration windows. The tool\n"
    "cvtool builds and inspects screensavers and picture projects.\n"
    ".\n"
    "The package includes a demo screensaver, ready for XScreenSaver, file types\n"
    "and thumbnails for picture projects and screensavers, and manual pages.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its X11 platform plugin at run time, and the saver opens SDL_mixer (which brings
# SDL) when a sound first plays, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsdl2-mixer-2.0-0")
# xdg-open opens the web links of configuration windows and the files the programs hand on.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
# Never strip: a screensaver's content package follows its program image, and strip would
# cut it off. scripts/package links the programs stripped instead.
set(CPACK_STRIP_FILES OFF)
include(CPack)

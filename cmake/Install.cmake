# What `cmake --install` puts where (GNUInstallDirs): the programs, the demo screensaver (also
# set up for XScreenSaver), the manual pages, the file types, the thumbnailer, the desktop
# entry and the bash, zsh and fish completions. Included last, so every program target exists by now.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# cvstudio joins once its target exists.
foreach(program cvsaver cvtool cvstudio)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Dates written into the pages and the changelog: SOURCE_DATE_EPOCH when set (scripts/package
# sets the time of the commit), for builds that give the same bytes every time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(CV_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  string(TIMESTAMP CV_SOURCE_DATE_EPOCH "%s" UTC)
endif()
string(TIMESTAMP CV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(CV_PACKAGE_MAINTAINER "cvsaver maintainers <maintainers@cvsaver.example.org>" CACHE STRING
    "Maintainer of the Debian package and of its changelog entry: Name <address>")

set(CV_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(CV_GENERATED_DIR ${PROJECT_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${CV_GENERATED_DIR})

# Files are gzipped as Debian wants them: best compression, no name or time stamp inside.
find_program(CV_GZIP gzip REQUIRED)

# ---- The demo screensaver, also for XScreenSaver --------------------------------------------
# XScreenSaver finds a program named in its programs list in libexec/xscreensaver, and its
# settings dialog reads <name>.xml from share/xscreensaver/config. cvtool writes that
# description from the demo's own settings. share/cvsaver/Demo.scr is a link to the same
# program: a program does not belong in share/.
if(TARGET demo)
  set(demo_hack ${CV_GENERATED_DIR}/cvsaver-demo)
  set(demo_xml ${CV_GENERATED_DIR}/cvsaver-demo.xml)
  set(demo_theme ${CV_GENERATED_DIR}/cvsaver-demo.desktop)
  add_custom_command(
    OUTPUT ${demo_hack} ${demo_xml} ${demo_theme}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/demo/Demo.scr ${demo_hack}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CV_GENERATED_DIR}/tmp
    # A private temporary folder: two builds never share the extraction.
    COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${CV_GENERATED_DIR}/tmp
            $<TARGET_FILE:cvtool> xscreensaver ${demo_hack} --xml ${demo_xml}
    # xfce4-screensaver and mate-screensaver list the themes of applications/screensavers and
    # run only programs in their fixed folders, libexec/xscreensaver among them.
    COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${CV_GENERATED_DIR}/tmp
            $<TARGET_FILE:cvtool> install ${demo_hack} --theme ${demo_theme}
    DEPENDS ${PROJECT_BINARY_DIR}/demo/Demo.scr cvtool
    COMMENT "Setting up the demo screensaver for XScreenSaver"
    VERBATIM)
  add_custom_target(demo_xscreensaver ALL DEPENDS ${demo_hack} ${demo_xml} ${demo_theme})
  add_dependencies(demo_xscreensaver demo)

  install(PROGRAMS ${demo_hack} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  install(FILES ${demo_xml} DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  install(FILES ${demo_theme} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
  file(RELATIVE_PATH demo_link_target /${CMAKE_INSTALL_DATADIR}/cvsaver
       /${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/cvsaver-demo)
  file(CREATE_LINK ${demo_link_target} ${CV_GENERATED_DIR}/Demo.scr SYMBOLIC)
  install(FILES ${CV_GENERATED_DIR}/Demo.scr DESTINATION ${CMAKE_INSTALL_DATADIR}/cvsaver)
endif()

# ---- Manual pages -----------------------------------------------------------------------------
if(CV_BUILD_MANPAGES)
  find_program(CV_SCDOC scdoc)
  if(NOT CV_SCDOC)
    message(FATAL_ERROR "scdoc builds the manual pages (Debian package scdoc; scripts/deps "
                        "installs it), or configure with -DCV_BUILD_MANPAGES=OFF")
  endif()
  # Every docs/man/NAME.SECTION.scd becomes a page: a new one (cvstudio.1) needs no edit here.
  file(GLOB page_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.scd)
  set(pages)
  foreach(source IN LISTS page_sources)
    get_filename_component(page ${source} NAME_WLE)
    set(roff ${CV_GENERATED_DIR}/man/${page})
    add_custom_command(
      OUTPUT ${roff} ${roff}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CV_GENERATED_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CV_SOURCE_DATE_EPOCH} sh -c
              "\"$1\" < \"$2\" > \"$3\" && \"$4\" -9n -c \"$3\" > \"$3.gz\"" sh
              ${CV_SCDOC} ${source} ${roff} ${CV_GZIP}
      DEPENDS ${source}
      COMMENT "Building the manual page ${page}"
      VERBATIM)
    list(APPEND pages ${roff}.gz)
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${pages})
  foreach(page IN LISTS pages)
    string(REGEX REPLACE ".*\\.([0-9])\\.gz$" "\\1" section ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  # XScreenSaver's settings dialog opens "man <program>" for its Documentation button: the
  # demo's page is the engine's.
  if(TARGET demo)
    file(CREATE_LINK cvsaver.1.gz ${CV_GENERATED_DIR}/cvsaver-demo.1.gz SYMBOLIC)
    install(FILES ${CV_GENERATED_DIR}/cvsaver-demo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# ---- Desktop integration ------------------------------------------------------------------------
install(FILES ${CV_DATA_DIR}/cvsaver.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CV_DATA_DIR}/cvsaver.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${CV_DATA_DIR}/cvsaver.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(TARGET cvstudio)
  install(FILES ${CV_DATA_DIR}/cvstudio.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
install(FILES ${CV_DATA_DIR}/completions/cvtool ${CV_DATA_DIR}/completions/cvsaver
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# zsh and fish look in their vendor folders, where packages put completions.
install(FILES ${CV_DATA_DIR}/completions/_cvtool ${CV_DATA_DIR}/completions/_cvsaver
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CV_DATA_DIR}/completions/cvtool.fish ${CV_DATA_DIR}/completions/cvsaver.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# Icons in the hicolor theme: cvstudio's own and those of the two file types, each drawn once
# as SVG; the PNG sizes are rendered from it at build time (rsvg-convert, Debian package
# librsvg2-bin), for the panels and file managers that want a bitmap of their size.
# Each icon with its theme context: the application's under apps, the file types' under mimetypes.
set(CV_ICONS cvstudio:apps application-x-cvsaver-project:mimetypes application-x-cvsaver-screensaver:mimetypes)
foreach(entry IN LISTS CV_ICONS)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 icon)
  list(GET entry 1 context)
  install(FILES ${CV_DATA_DIR}/icons/${icon}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${context})
endforeach()
find_program(CV_RSVG_CONVERT rsvg-convert)
if(CV_RSVG_CONVERT)
  set(icon_pngs)
  foreach(size 16 22 24 32 48 64 128 256)
    foreach(entry IN LISTS CV_ICONS)
      string(REPLACE ":" ";" entry ${entry})
      list(GET entry 0 icon)
      list(GET entry 1 context)
      set(png ${CV_GENERATED_DIR}/icons/${size}/${icon}.png)
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CV_GENERATED_DIR}/icons/${size}
        COMMAND ${CV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CV_DATA_DIR}/icons/${icon}.svg
        DEPENDS ${CV_DATA_DIR}/icons/${icon}.svg
        COMMENT "Rendering the ${size} px icon ${icon}"
        VERBATIM)
      list(APPEND icon_pngs ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context})
    endforeach()
  endforeach()
  add_custom_target(icons ALL DEPENDS ${icon_pngs})
else()
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin; scripts/deps installs it): "
                  "only the scalable icons are installed")
endif()

# What software centres list: cvstudio's AppStream metainfo. The screenshots are addressed
# under CV_SCREENSHOT_BASE_URL, where the pictures of docs/images are to be published.
if(TARGET cvstudio)
  set(CV_APPSTREAM_ID org.example.cvsaver.cvstudio)
  set(CV_SCREENSHOT_BASE_URL "https://cvsaver.example.org/screenshots" CACHE STRING
      "Web folder holding the pictures of docs/images, for the AppStream screenshots")
  string(TIMESTAMP CV_RELEASE_DATE "%Y-%m-%d" UTC)
  configure_file(${CV_DATA_DIR}/cvstudio.metainfo.xml.in
                 ${CV_GENERATED_DIR}/${CV_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${CV_GENERATED_DIR}/${CV_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# ---- Documentation --------------------------------------------------------------------------------
# The copyright file and a changelog of the version, as every Debian package carries them.
configure_file(${CV_DATA_DIR}/changelog.in ${CV_GENERATED_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${CV_GENERATED_DIR}/changelog.gz
  COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$2.gz\"" sh ${CV_GZIP} ${CV_GENERATED_DIR}/changelog
  DEPENDS ${CV_GENERATED_DIR}/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CV_GENERATED_DIR}/changelog.gz)
install(FILES ${CV_GENERATED_DIR}/changelog.gz ${CV_DATA_DIR}/copyright ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  # Lintian's notes on what it misreads in this package (the Debian package installs to /usr).
  install(FILES ${CV_DATA_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME cvsaver)
endif()

# Translations of the fixed windows (the settings dialog, the message boxes, cvstudio) and of
# the core's messages: data/translations/cvsaver_LANG.ts, turned into .qm files by lrelease at
# build time. Each .qm is built into the programs (a screensaver is a copy of cvsaver that may
# be run from anywhere, so it carries its translations), written beside the programs of the
# build tree and installed to share/cvsaver/translations, where it is looked for first.
# Included from the top CMakeLists.txt once the program targets exist.

find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

file(GLOB CV_TS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/translations/cvsaver_*.ts)
set(CV_QM_DIR ${PROJECT_BINARY_DIR}/src/app/translations)
set(CV_QM_FILES)
foreach(ts ${CV_TS_FILES})
  get_filename_component(base ${ts} NAME_WE)
  set(qm ${CV_QM_DIR}/${base}.qm)
  add_custom_command(
    OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CV_QM_DIR}
    COMMAND Qt6::lrelease -silent ${ts} -qm ${qm}
    DEPENDS ${ts} Qt6::lrelease
    COMMENT "Building the translation ${base}.qm"
    VERBATIM)
  list(APPEND CV_QM_FILES ${qm})
endforeach()
add_custom_target(cv_translations_qm ALL DEPENDS ${CV_QM_FILES})

set(CV_TRANSLATIONS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/cvsaver/translations)
add_library(cv_i18n STATIC ${PROJECT_SOURCE_DIR}/src/i18n/Translations.cpp)
target_include_directories(cv_i18n PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(cv_i18n PRIVATE ${CV_WARNINGS})
target_compile_definitions(cv_i18n PRIVATE
  CV_INSTALLED_TRANSLATIONS="${CMAKE_INSTALL_FULL_DATADIR}/cvsaver/translations")
target_link_libraries(cv_i18n PUBLIC cv_platform Qt6::Core)
add_dependencies(cv_i18n cv_translations_qm)
set_source_files_properties(${CV_QM_FILES} PROPERTIES GENERATED TRUE)
qt_add_resources(cv_i18n cv_translations PREFIX /cvsaver/translations BASE ${CV_QM_DIR} FILES ${CV_QM_FILES})

# The windows that show fixed texts translate them through cv_i18n.
foreach(target cv_config cv_saver cv_studio cvsaver cvstudio)
  if(TARGET ${target})
    target_link_libraries(${target} PUBLIC cv_i18n)
  endif()
endforeach()

install(FILES ${CV_QM_FILES} DESTINATION ${CV_TRANSLATIONS_INSTALL_DIR})

# `cmake --build . --target update_translations` refreshes the .ts files from the sources
# (new texts appear untranslated; they show in English until translated). The core marks its
# messages with CV_TR_NOOP, which lupdate reads as QT_TRANSLATE_NOOP.
add_custom_target(update_translations
  COMMAND Qt6::lupdate -locations none -no-obsolete -tr-function-alias QT_TRANSLATE_NOOP+=CV_TR_NOOP
          ${PROJECT_SOURCE_DIR}/src -ts ${CV_TS_FILES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  VERBATIM)

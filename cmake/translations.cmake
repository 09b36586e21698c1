# The translations of the Qt programs. Each program's texts are Polish in the
# sources; its catalogues <folder>/translations/<name>_<lang>.ts (one per
# language of ORVALIS_TRANSLATION_LANGUAGES) are compiled with lrelease into
# the program's resources as ":/trans/orvalis_<lang>.qm", beside Qt's own
# catalogue of the standard buttons and dialogs as ":/trans/qt_<lang>.qm".
#
#   orvalis_program_translations(<name> TARGETS <executables...> SOURCE_DIRS <dirs...>
#                                [WITH <ts prefixes...>])
#   orvalis_qt_translations(<name> LANGUAGES <langs...> TARGETS <executables...>)
#     only Qt's catalogues, for a program whose own texts are not translated;
#     <name>       the catalogue's name (the program's), e.g. orvalis_signer;
#     TARGETS      the executables that carry the catalogues (the program,
#                  tests of its windows); more with orvalis_link_translations;
#     SOURCE_DIRS  the folders whose .cpp, .h and .ui files lupdate reads
#                  (their tests/ subfolders left out);
#     WITH         catalogues of the libraries whose windows the program shows
#                  too, as the path of their .ts files without "_<lang>.ts":
#                  merged into the program's .qm.
#
# Targets: orvalis_update_translations refreshes every .ts from the sources
# (lupdate -no-obsolete; <name>_update_translations one program's);
# <name>_translations is the object library with the
# compiled resources. Under ORVALIS_TESTS the test "translations.<name>" fails
# while a .ts holds an unfinished or empty message.

set(ORVALIS_TRANSLATION_LANGUAGES en ru uk)
# Polish is the source language, but Qt's own texts are English: its
# catalogue is compiled in for Polish too.
set(ORVALIS_QT_TRANSLATION_LANGUAGES pl en ru uk)

if(NOT TARGET orvalis_update_translations)
  add_custom_target(orvalis_update_translations
    COMMENT "Catalogues refreshed from the sources; fill the new messages, then commit")
endif()

function(orvalis_qt_translations_dir out)
  get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
  execute_process(COMMAND ${qmake} -query QT_INSTALL_TRANSLATIONS OUTPUT_VARIABLE dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS "${dir}/qtbase_pl.qm")
    message(FATAL_ERROR "Qt's translations not found (${dir}): install qttranslations5-l10n")
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# Qt's base catalogue of each language appended to the resource text `qrc_var`
# and the file list `qm_var`, under the name the programs load
# (":/trans/qt_<lang>.qm"; the meta catalogue qt_<lang>.qm would pull in those
# of modules the programs lack).
function(orvalis_qt_catalogue_entries qt_dir languages qrc_var qm_var)
  set(qrc "${${qrc_var}}")
  set(qm_files ${${qm_var}})
  foreach(lang IN LISTS languages)
    if(EXISTS ${qt_dir}/qtbase_${lang}.qm)
      string(APPEND qrc "    <file alias=\"qt_${lang}.qm\">${qt_dir}/qtbase_${lang}.qm</file>\n")
      list(APPEND qm_files ${qt_dir}/qtbase_${lang}.qm)
    endif()
  endforeach()
  set(${qrc_var} "${qrc}" PARENT_SCOPE)
  set(${qm_var} ${qm_files} PARENT_SCOPE)
endfunction()

# The object library <name>_translations with the catalogues of the resource
# text `qrc` (its "/trans" entries, closed here), written under `out`.
function(orvalis_translation_resources name out qrc qm_files)
  string(APPEND qrc "  </qresource>\n</RCC>\n")
  file(WRITE ${out}/${name}_translations.qrc.in "${qrc}")
  configure_file(${out}/${name}_translations.qrc.in ${out}/${name}_translations.qrc COPYONLY)
  add_custom_command(OUTPUT ${out}/qrc_${name}_translations.cpp
    COMMAND Qt5::rcc --name ${name}_translations --output ${out}/qrc_${name}_translations.cpp
            ${out}/${name}_translations.qrc
    DEPENDS ${out}/${name}_translations.qrc ${qm_files}
    COMMENT "Compiling the catalogues of ${name} into resources")
  add_library(${name}_translations OBJECT ${out}/qrc_${name}_translations.cpp)
  target_link_libraries(${name}_translations PRIVATE Qt5::Core)
endfunction()

# orvalis_qt_translations(<name> LANGUAGES <langs...> TARGETS <targets...>):
# only Qt's own catalogues, for a program whose texts are in one language:
# the targets carry ":/trans/qt_<lang>.qm" of each language.
function(orvalis_qt_translations name)
  cmake_parse_arguments(T "" "" "LANGUAGES;TARGETS" ${ARGN})
  find_package(Qt5 REQUIRED COMPONENTS Core)
  orvalis_qt_translations_dir(qt_dir)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/translations)
  file(MAKE_DIRECTORY ${out})
  set(qrc "<RCC>\n  <qresource prefix=\"/trans\">\n")
  set(qm_files)
  orvalis_qt_catalogue_entries(${qt_dir} "${T_LANGUAGES}" qrc qm_files)
  orvalis_translation_resources(${name} ${out} "${qrc}" "${qm_files}")
  orvalis_link_translations(${name} ${T_TARGETS})
endfunction()

function(orvalis_program_translations name)
  cmake_parse_arguments(T "" "" "TARGETS;SOURCE_DIRS;WITH" ${ARGN})
  find_package(Qt5 REQUIRED COMPONENTS Core LinguistTools)
  orvalis_qt_translations_dir(qt_dir)
  set(ts_dir ${CMAKE_CURRENT_SOURCE_DIR}/translations)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/translations)
  file(MAKE_DIRECTORY ${out} ${ts_dir})

  # lupdate's inputs: the sources of the folders, tests left out, and the
  # tree root for the includes, so that each tr() finds its class.
  set(sources)
  foreach(dir IN LISTS T_SOURCE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(SORT sources)
  list(JOIN sources "\n" lines)
  file(WRITE ${out}/${name}_sources.lst "-I${CMAKE_SOURCE_DIR}\n${lines}\n")

  set(update_commands)
  set(qrc "<RCC>\n  <qresource prefix=\"/trans\">\n")
  set(qm_files)
  set(ts_files)
  foreach(lang IN LISTS ORVALIS_TRANSLATION_LANGUAGES)
    set(ts ${ts_dir}/${name}_${lang}.ts)
    list(APPEND ts_files ${ts})
    set(inputs ${ts})
    foreach(prefix IN LISTS T_WITH)
      list(APPEND inputs ${prefix}_${lang}.ts)
    endforeach()
    set(qm ${out}/orvalis_${lang}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND Qt5::lrelease -silent ${inputs} -qm ${qm}
      DEPENDS ${inputs}
      COMMENT "Compiling the ${lang} catalogue of ${name}")
    list(APPEND qm_files ${qm})
    string(APPEND qrc "    <file alias=\"orvalis_${lang}.qm\">${qm}</file>\n")

    # Refreshing the catalogue keeps its translations, drops the messages
    # the sources no longer have, and writes no source locations (stable
    # diffs).
    list(APPEND update_commands
      COMMAND Qt5::lupdate -silent -no-obsolete -locations none -source-language pl -target-language ${lang}
              @${out}/${name}_sources.lst -ts ${ts})
  endforeach()
  orvalis_qt_catalogue_entries(${qt_dir} "${ORVALIS_QT_TRANSLATION_LANGUAGES}" qrc qm_files)
  orvalis_translation_resources(${name} ${out} "${qrc}" "${qm_files}")
  add_custom_target(${name}_update_translations ${update_commands} VERBATIM
    COMMENT "Refreshing the catalogues of ${name} from the sources")
  add_dependencies(orvalis_update_translations ${name}_update_translations)
  orvalis_link_translations(${name} ${T_TARGETS})

  if(ORVALIS_TESTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME translations.${name}
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/checktranslations.py ${ts_files})
    set_tests_properties(translations.${name} PROPERTIES LABELS translations)
  endif()
endfunction()

# orvalis_link_translations(<name> <targets...>): the targets carry the
# compiled catalogues of <name>.
function(orvalis_link_translations name)
  foreach(target IN LISTS ARGN)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${name}_translations>)
  endforeach()
endfunction()

# Installs the build into a fresh prefix and checks the layout the programs look for there:
# both programs side by side, each one's shipped files in share/<program>, desktop entries
# with their icons. Run by CTest with -DBUILD=<build folder> -DPREFIX=<scratch folder>
# -DSOURCE=<checkout>.
# A script run with -P starts with old policies; take the project's own (IN_LIST needs them).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
    bin/CorvaneApp
    bin/Tickhaul
    share/CorvaneApp/CVN.mdb
    share/CorvaneApp/Language.txt
    share/CorvaneApp/samples/AAPL.csv
    share/Tickhaul/tips.txt
    "share/Tickhaul/help/Tickhaul Documentation.pdf"
    share/applications/CorvaneApp.desktop
    share/applications/Tickhaul.desktop
    share/icons/hicolor/scalable/apps/CorvaneApp.svg
    share/icons/hicolor/scalable/apps/Tickhaul.svg)
# Every shipped file of the checkout's resources, and every file the build lays out beside them
# (the language table, the initial database, the PDF help), reaches the installation; the
# language fragments are only the table's source.
file(GLOB_RECURSE shipped RELATIVE ${SOURCE}/resources ${SOURCE}/resources/*)
file(GLOB_RECURSE laidOut RELATIVE ${BUILD}/resources ${BUILD}/resources/*)
list(APPEND shipped ${laidOut})
foreach(file IN LISTS shipped)
    if(file MATCHES "^language/")
        continue()
    elseif(file MATCHES "^Tickhaul/(.*)")
        list(APPEND expected share/Tickhaul/${CMAKE_MATCH_1})
    else()
        list(APPEND expected share/CorvaneApp/${file})
    endif()
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
foreach(program CorvaneApp Tickhaul)
    execute_process(COMMAND test -x ${PREFIX}/bin/${program} RESULT_VARIABLE executable)
    if(NOT executable EQUAL 0)
        message(FATAL_ERROR "not executable: bin/${program}")
    endif()
    file(STRINGS ${PREFIX}/share/applications/${program}.desktop entry)
    if(NOT "Exec=${program}" IN_LIST entry AND NOT "Exec=${program} %F" IN_LIST entry)
        message(FATAL_ERROR "${program}.desktop does not start ${program}")
    endif()
endforeach()
foreach(stray share/CorvaneApp/language share/CorvaneApp/Tickhaul)
    if(EXISTS ${PREFIX}/${stray})
        message(FATAL_ERROR "installed though not shipped: ${stray}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})

# Source folders in build order: layers point down, so a folder may use only those listed before it.
set(PROJECT_SOURCE_FOLDERS
    platform/runtime
    platform/runtime/ui
    platform/settings
    platform/inifile
    platform/secrets
    platform/jet
    platform/searchable
    platform/grid
    platform/spreadsheet
    platform/zip
    platform/drawing
    platform/printing
    platform/mail
    platform/automation
    platform/winmsg
    platform/dialup
    platform/scheduler
    platform/metastock
    platform/msfl
    downloader/base
    downloader/quotefiles
    downloader/quotefiles/ui
    downloader/engine
    downloader/engine/ui
    downloader/app
    downloader/app/ui
    charting/core
    charting/core/ui
    charting/formats
    charting/database
    charting/database/ui
    charting/datasources
    charting/datasources/metastock
    charting/datasources/metastock/ui
    charting/datasources/outside
    charting/chart
    charting/chart/drawing
    charting/chart/ui
    charting/chart/annotations
    charting/portfolios
    charting/maintenance
    charting/dataio
    charting/windows
    charting/analysis
    charting/analysis/ui
    charting/dataio/ui
    charting/setup
    charting/app
)

# project_library(<name> [WIDGETS] SOURCES ... LIBS ...)
# A static library of one folder. WIDGETS picks the precompiled header with Qt Gui and Widgets.
function(project_library name)
    cmake_parse_arguments(arg "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC project_defaults ${arg_LIBS})
    project_use_pch(${name} ${arg_WIDGETS})
endfunction()

function(project_use_pch name)
    if(NOT ENABLE_PCH)
        return()
    endif()
    if(ARGN STREQUAL "TRUE")
        target_precompile_headers(${name} REUSE_FROM pch_widgets)
    else()
        target_precompile_headers(${name} REUSE_FROM pch_core)
    endif()
endfunction()

# The longest a single test may run: the slowest take well under a minute on a loaded two-core
# machine, so a test still running after this is taken to hang.
set(PROJECT_TEST_TIMEOUT 300)

# project_tests(<name> [WIDGETS] SOURCES ... LIBS ...)
# One GoogleTest executable per test folder. WIDGETS gives it a main() with a QApplication
# and runs it offscreen; otherwise a QCoreApplication stands.
function(project_tests name)
    cmake_parse_arguments(arg "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    if(arg_WIDGETS)
        target_link_libraries(${name} PRIVATE ${arg_LIBS} test_support_widgets_main)
    else()
        target_link_libraries(${name} PRIVATE ${arg_LIBS} test_support_core_main)
    endif()
    # Only the tests and the settings library know the checkout's folder, so that other units
    # compile alike in every checkout and share the compiler cache.
    target_compile_definitions(${name} PRIVATE CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    project_use_pch(${name} ${arg_WIDGETS})
    # One variable only: the discovered tests' properties lose every entry of a list after the
    # first. The tests run in their source folder, where TestEnvironment finds data/. A sanitizer
    # build listing its tests on a loaded two-core machine takes far longer than CTest's 5 s; a test
    # that hangs fails after PROJECT_TEST_TIMEOUT seconds and names itself instead of stopping the run.
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 300
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${PROJECT_TEST_TIMEOUT})
endfunction()

# project_benchmark(<name> SOURCES ... LIBS ...)
function(project_benchmark name)
    cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    # Each benchmark source keeps its own fixture names: never batched with its neighbours.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${name} PRIVATE project_defaults ${arg_LIBS} benchmark::benchmark_main)
endfunction()

# The folder-order rule of cmake/LayerRules.cmake, run on small trees of its own:
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -P LayerRulesTest.cmake
# Each case lays out a tree and checks it in a cmake of its own, as the check reports through
# SEND_ERROR, which fails only the run it is raised in.
cmake_minimum_required(VERSION 3.25)

if(DEFINED CASE_ROOT)
    include(${SOURCE_DIR}/cmake/LayerRules.cmake)
    project_check_folder_order(${CASE_ROOT} charting ${CASE_ORDER})
    return()
endif()

set(failures 0)

# layer_case(<name> PASS|FAIL <expected text or "">  ORDER <folders...>  FILES <path> <content> ...)
function(layer_case name outcome expected)
    cmake_parse_arguments(arg "" "" "ORDER;FILES" ${ARGN})
    set(root ${WORK_DIR}/${name})
    file(REMOVE_RECURSE ${root})
    while(arg_FILES)
        list(POP_FRONT arg_FILES path content)
        file(WRITE ${root}/${path} "${content}\n")
    endwhile()
    string(REPLACE ";" "\\;" order "${arg_ORDER}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DCASE_ROOT=${root} "-DCASE_ORDER=${order}"
            -P ${CMAKE_CURRENT_LIST_FILE}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake wraps a message's lines.
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    set(ok TRUE)
    if(outcome STREQUAL "PASS" AND NOT result EQUAL 0)
        set(ok FALSE)
    elseif(outcome STREQUAL "FAIL")
        string(FIND "${output}" "${expected}" at)
        if(result EQUAL 0 OR at EQUAL -1 OR NOT output MATCHES "Layer rule broken")
            set(ok FALSE)
        endif()
    endif()
    if(NOT ok)
        message("FAILED ${name}: expected ${outcome} ${expected}, exit ${result}:\n${output}")
        math(EXPR count "${failures} + 1")
        set(failures ${count} PARENT_SCOPE)
    endif()
endfunction()

set(order charting/core charting/core/ui charting/data charting/app)

layer_case(lower_folders PASS ""
    ORDER ${order}
    FILES charting/app/App.cpp "#include \"charting/app/App.h\"\n#include \"charting/core/ui/Form.h\"\n#include \"charting/data/Data.h\""
          charting/data/Data.h "#pragma once\n#include \"charting/core/Core.h\"\n#include \"platform/runtime/RtError.h\""
          charting/core/Core.h "#pragma once")
layer_case(higher_folder FAIL "charting/data/Data.cpp has '#include \"charting/app/App.h\"'"
    ORDER ${order}
    FILES charting/data/Data.cpp "#include \"charting/core/Core.h\"\n#include \"charting/app/App.h\"")
layer_case(own_ui_folder FAIL "charting/core/Core.cpp has '#include \"charting/core/ui/Form.h\"'"
    ORDER ${order}
    FILES charting/core/Core.cpp "#include \"charting/core/ui/Form.h\"")
layer_case(spaced_angle_include FAIL "charting/core/Core.h has"
    ORDER ${order}
    FILES charting/core/Core.h "#pragma once\n  #  include <charting/data/Data.h>")
layer_case(unknown_included_folder FAIL "charting/data/Data.cpp has '#include \"charting/other/Other.h\"'"
    ORDER ${order}
    FILES charting/data/Data.cpp "#include \"charting/other/Other.h\"")
layer_case(unlisted_folder FAIL "charting/other/Other.h lies in no listed folder"
    ORDER ${order}
    FILES charting/other/Other.h "#pragma once")
layer_case(commented_include PASS ""
    ORDER ${order}
    FILES charting/core/Core.cpp "// #include \"charting/app/App.h\"\n/* #include \"charting/data/Data.h\" */")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} layer rule case(s) failed")
endif()

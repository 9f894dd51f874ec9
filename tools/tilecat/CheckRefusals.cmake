# Runs the tile catalogue compiler on broken copies of data/map/tiles.txt; each must fail the build.
#   cmake -DCOMPILER=... -DCATALOGUE=... -DWORK=... -P CheckRefusals.cmake
file(READ ${CATALOGUE} text)
file(MAKE_DIRECTORY ${WORK})
# what it breaks | text to find | text to put instead
set(cases
    "water moved off row 10|10    25 |11    25 "
    "a row given twice|12    87 |13    87 "
    "a (ground, overlay, fire) given twice|13    88 |13    87 "
    "fire value 4|59      0        1 |59      0        4 "
    "a block missing a row|640   162 |# 640   162 "
    "a row past the catalogue|699   0 |704   0 ")
set(failures "")
foreach(case ${cases})
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 what)
    list(GET parts 1 find)
    list(GET parts 2 put)
    string(FIND "${text}" "${find}" at)
    string(REPLACE "${find}" "${put}" broken "${text}")
    file(WRITE ${WORK}/broken.txt "${broken}")
    execute_process(COMMAND ${COMPILER} ${WORK}/out.cpp ${WORK}/broken.txt RESULT_VARIABLE result
                    OUTPUT_QUIET ERROR_QUIET)
    if(at EQUAL -1 OR result EQUAL 0)
        list(APPEND failures "${what}")
    endif()
endforeach()
execute_process(COMMAND ${COMPILER} ${WORK}/out.cpp ${CATALOGUE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    list(APPEND failures "the catalogue itself")
endif()
if(failures)
    message(FATAL_ERROR "not as expected: ${failures}")
endif()

# Test registration shared by every subsystem.
#
# Every test runs through tests/harness/testenv.sh, which gives it its own
# HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR. GUI tests run
# through tests/harness/gui.sh as well, inside a private Xvfb with a
# compositor and a tray host.

find_package(GTest QUIET)

set(ZK_HARNESS ${CMAKE_SOURCE_DIR}/tests/harness)

# zk_add_test(NAME name LABEL label COMMAND cmd args... [GUI] [NO_TRAY]
#             [WORKING_DIRECTORY dir] [TIMEOUT s] [RUN_SERIAL])
function(zk_add_test)
    cmake_parse_arguments(T "GUI;NO_TRAY;RUN_SERIAL" "NAME;LABEL;WORKING_DIRECTORY;TIMEOUT" "COMMAND;ENVIRONMENT" ${ARGN})
    set(cmd ${ZK_HARNESS}/testenv.sh)
    if(T_GUI)
        list(APPEND cmd ${ZK_HARNESS}/gui.sh)
        if(T_NO_TRAY)
            list(APPEND cmd --no-tray)
        endif()
    endif()
    if(NOT T_WORKING_DIRECTORY)
        set(T_WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    endif()
    add_test(NAME ${T_NAME} COMMAND ${cmd} ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "ZK_HARNESS_BIN=${CMAKE_BINARY_DIR}/bin" "ZK_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "ZK_BUILD_DIR=${CMAKE_BINARY_DIR}")
    set(labels ${T_LABEL})
    if(T_GUI)
        list(APPEND labels gui)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}")
    if(T_TIMEOUT)
        set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_RUN_SERIAL)
        set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(ZK_SANITIZE)
        # The sound back ends ALSA loads keep a few bytes from their
        # constructors; everything else must leave nothing behind.
        set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT
            "LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=${CMAKE_SOURCE_DIR}/sipstack/tests/data/lsan.supp")
    endif()
    if(T_ENVIRONMENT)
        set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT ${T_ENVIRONMENT})
    endif()
endfunction()

# zk_add_gtest(target LABEL label SOURCES ... LIBS ...)
# Builds a GoogleTest executable and registers it as one ctest test.
function(zk_add_gtest target)
    cmake_parse_arguments(T "RUN_SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main pthread)
    set(extra)
    if(T_RUN_SERIAL)
        set(extra RUN_SERIAL)
    endif()
    if(T_TIMEOUT)
        list(APPEND extra TIMEOUT ${T_TIMEOUT})
    endif()
    zk_add_test(NAME ${target} LABEL ${T_LABEL} COMMAND $<TARGET_FILE:${target}> ${extra})
endfunction()

# zk_add_qttest(target LABEL label SOURCES ... LIBS ... [GUI] [NO_TRAY])
function(zk_add_qttest target)
    cmake_parse_arguments(T "GUI;NO_TRAY;RUN_SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} Qt5::Test)
    set(extra)
    foreach(flag GUI NO_TRAY RUN_SERIAL)
        if(T_${flag})
            list(APPEND extra ${flag})
        endif()
    endforeach()
    if(T_TIMEOUT)
        list(APPEND extra TIMEOUT ${T_TIMEOUT})
    endif()
    zk_add_test(NAME ${target} LABEL ${T_LABEL} COMMAND $<TARGET_FILE:${target}> ${extra})
endfunction()

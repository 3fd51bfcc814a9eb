# zk_add_qml_test(NAME name LABEL label INPUT file-or-dir
#                 [ENGINE fake|scripted|real] [FAKEWEB] [CANARY text]
#                 [OFFSCREEN] [RUN_SERIAL] [TIMEOUT s] [ENVIRONMENT var=value ...])
#
# Registers one run of build/bin/qmltests over QML test files (a relative
# INPUT is taken from the calling directory). ENGINE, FAKEWEB and CANARY
# become the runner's -engine, -fakeweb and -canary options (see
# tests/qmlrunner/main.cpp). The run gets a private Xvfb unless OFFSCREEN
# asks for Qt's offscreen platform, for tests that never look at a window.
#
# Directories read before the runner's own (the call engine's tests come
# before qml/) may call it too, once they include this file: their tests
# are added when the whole tree has been read, if the runner is built.
function(zk_add_qml_test)
    cmake_parse_arguments(Q "FAKEWEB;OFFSCREEN;RUN_SERIAL"
        "NAME;LABEL;INPUT;TIMEOUT;ENGINE;CANARY;BASE_DIR" "ENVIRONMENT" ${ARGN})
    if(NOT Q_NAME OR NOT Q_LABEL OR NOT Q_INPUT)
        message(FATAL_ERROR "zk_add_qml_test needs NAME, LABEL and INPUT")
    endif()
    if(Q_UNPARSED_ARGUMENTS)
        message(WARNING "zk_add_qml_test(${Q_NAME}): ignoring ${Q_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT Q_BASE_DIR)
        set(Q_BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()

    if(NOT TARGET qmltests)
        set_property(GLOBAL PROPERTY ZK_QML_TEST_ARGS_${Q_NAME} ${ARGN} BASE_DIR ${Q_BASE_DIR})
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
            CALL _zk_add_deferred_qml_test [[${Q_NAME}]])")
        return()
    endif()

    get_filename_component(input "${Q_INPUT}" ABSOLUTE BASE_DIR "${Q_BASE_DIR}")
    if(NOT Q_TIMEOUT)
        set(Q_TIMEOUT 300)
    endif()
    set(options)
    if(Q_ENGINE)
        if(NOT Q_ENGINE MATCHES "^(fake|scripted|real)$")
            message(FATAL_ERROR "zk_add_qml_test(${Q_NAME}): ENGINE is fake, scripted or real")
        endif()
        list(APPEND options -engine ${Q_ENGINE})
    endif()
    if(Q_FAKEWEB)
        list(APPEND options -fakeweb)
    endif()
    if(Q_CANARY)
        list(APPEND options -canary "${Q_CANARY}")
    endif()
    set(flags)
    if(Q_OFFSCREEN)
        set(env QT_QPA_PLATFORM=offscreen)
    else()
        set(flags GUI NO_TRAY)
        set(env)
    endif()
    if(Q_RUN_SERIAL)
        list(APPEND flags RUN_SERIAL)
    endif()
    zk_add_test(NAME ${Q_NAME} LABEL ${Q_LABEL} ${flags} TIMEOUT ${Q_TIMEOUT}
        COMMAND $<TARGET_FILE:qmltests> ${options} -input ${input}
        ENVIRONMENT QT_QUICK_BACKEND=software ${env} ${Q_ENVIRONMENT})
endfunction()

function(_zk_add_deferred_qml_test name)
    if(NOT TARGET qmltests)
        message(STATUS "No QML test runner in this tree: ${name} is not registered")
        return()
    endif()
    get_property(args GLOBAL PROPERTY ZK_QML_TEST_ARGS_${name})
    zk_add_qml_test(${args})
endfunction()

# The style, window, menu and shader types are also built on their own for
# their tests, so that the tests do not depend on every other type in the
# folder compiling at the same moment.
set(ZK_DESKTOP2_SOURCES)
foreach(name styleitem toplevelwindow windowitem menu menuitem menubar
        shadereffectmesh shadereffect shadereffectsource shadereffectitem)
    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../${name}.cpp)
        list(APPEND ZK_DESKTOP2_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../${name}.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../${name}.h)
    endif()
endforeach()
add_library(zkdesktop2_testing STATIC ${ZK_DESKTOP2_SOURCES})
target_include_directories(zkdesktop2_testing PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zkdesktop2_testing PUBLIC Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Qml
    Qt5::Quick Qt5::QuickWidgets)

zk_add_qttest(tst_desktop_styleitem LABEL desktop GUI NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_styleitem.cpp LIBS zkdesktop2_testing)

zk_add_qttest(tst_desktop_windowitem LABEL desktop GUI NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowitem.cpp LIBS zkdesktop2_testing)

zk_add_qttest(tst_desktop_menu LABEL desktop GUI NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_menu.cpp LIBS zkdesktop2_testing)

zk_add_qttest(tst_desktop_shadereffect LABEL desktop GUI NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shadereffect.cpp LIBS zkdesktop2_testing)
# The same cases on the software scene graph, where the items must only warn.
zk_add_test(NAME tst_desktop_shadereffect_software LABEL desktop GUI NO_TRAY
    COMMAND $<TARGET_FILE:tst_desktop_shadereffect>
    ENVIRONMENT QT_QUICK_BACKEND=software)

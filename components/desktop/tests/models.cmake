# Window model, top-level item helper, range model, date-time model, desktop
# item, cursor area, button group, globals and wheel area.
zk_add_qttest(tst_desktop_windowmodel LABEL desktop GUI NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowmodel.cpp LIBS zkdesktop)
zk_add_qttest(tst_desktop_rangemodel LABEL desktop NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rangemodel.cpp LIBS zkdesktop)
set_property(TEST tst_desktop_rangemodel APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
zk_add_qttest(tst_desktop_toplevelitem LABEL desktop GUI NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_toplevelitem.cpp LIBS zkdesktop)
zk_add_qttest(tst_desktop_items LABEL desktop GUI NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktopitems.cpp LIBS zkdesktop)
zk_add_qttest(tst_desktop_wheelarea LABEL desktop GUI NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wheelarea.cpp LIBS zkdesktop)
zk_add_qttest(tst_desktop_datetimemodel LABEL desktop NO_TRAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_datetimemodel.cpp LIBS zkdesktop)
set_property(TEST tst_desktop_datetimemodel APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)

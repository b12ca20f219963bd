# cmake --install: the program and its command-line companion, the simulated card and the last-error library side by side with
# relative run paths, the desktop entry and the icon. cpack -G DEB: the same as a Debian package.

install(TARGETS zarvik-dio zarvik-io RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zarvik-io.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(TARGETS lasterror LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
                          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT ZARVIK_USE_VENDOR_LIBRARY)
    set_target_properties(ZARVIK PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ZARVIK LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
                           RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zarvik-dio.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zarvik-dio.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME zarvik-dio)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "ZARVIK DIO developers <zarvik-dio@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Test and demonstration tool for 24-channel digital I/O cards with per-bit timing logic")
set(CPACK_PACKAGE_DESCRIPTION
    "Lists the cards, switches and watches the 24 bits, measures incoming pulses, sends pulse \
trains and counts the card's interrupts. Includes zarvik-io, the same functions from a shell, \
and a simulated card.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Dependencies from the binaries (dpkg-shlibdeps); the two private libraries are ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
# Qt loads its platform plugins at run time: no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)

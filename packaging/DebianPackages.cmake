# Two Debian packages from the install components: quorix-client and quorix-devserver.
# Library dependencies come from dpkg-shlibdeps; the ones below are what the programs load at
# run time without linking it (plugins, icons, fonts, helpers).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_NAME quorix)
set(CPACK_PACKAGE_VENDOR "Quorix developers")
set(CPACK_PACKAGE_CONTACT "Quorix developers <maintainers@users.noreply.c-seed-2ea5224e.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL client devserver)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE quorix)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME quorix-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, libqt6svg6, adwaita-icon-theme, fonts-dejavu-core, libsecret-1-0")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "xdg-utils, fonts-liberation, gstreamer1.0-libav, gnome-keyring, xwayland, qt6-wayland")
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/client/conffiles)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "desktop client of a personal online storage service
Velmaro shows one skinned window in which you sign in to your online
storage, browse it, download, upload, open and edit files with save-back,
share folders, search, mail links and play MP3 files from the storage.
Storage shortcut files (*.qsc) open from the file manager.

The relay Quorix_net, which the client starts by itself, carries every
connection to the storage server over an encrypted link.")

set(CPACK_DEBIAN_DEVSERVER_PACKAGE_NAME quorix-devserver)
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_DEPENDS "adduser")
# The demo account's music is encoded with lame when it is there; without it the demo has none.
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_SUGGESTS "lame")
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/devserver/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/devserver/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/devserver/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/devserver/postrm)
set(CPACK_COMPONENT_DEVSERVER_DESCRIPTION
    "reference storage server as a system service
The server side of the storage protocol that the client Velmaro speaks:
account lookups, control, data and stream links on one port, and a web
portal. It runs as the system user quorix-devserver and keeps its
accounts and their files under /var/lib/quorix-devserver.")

include(CPack)

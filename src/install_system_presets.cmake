# Installs the sample presets as the system-wide preset file. The prefix
# /usr keeps its configuration in /etc (as GNUInstallDirs and the FHS have
# it, and as the Debian package needs); any other prefix in its own etc.
# Decided at install time, so `cmake --install --prefix` and CPack agree.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(_tovela_etc "/etc")
else()
  set(_tovela_etc "${CMAKE_INSTALL_PREFIX}/${TOVELA_SYSCONFDIR}")
endif()
file(INSTALL DESTINATION "${_tovela_etc}/xdg/tovela" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${TOVELA_PRESET_SOURCE}")

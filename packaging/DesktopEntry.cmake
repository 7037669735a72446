# Runs at install time: writes the desktop entry with the installed program's path.
if(QTARN_EXEC MATCHES " ")
  # A path with spaces must be quoted in the entry's Exec key.
  set(QTARN_EXEC "\"${QTARN_EXEC}\"")
endif()
configure_file("${QTARN_DESKTOP_TEMPLATE}" "${QTARN_DESKTOP_FILE}" @ONLY)

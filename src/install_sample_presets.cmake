# Puts the sample preset file into the work folder beside a freshly built
# program, but never over a file the user already has there.
if(NOT EXISTS "${DEST}/preset.txt")
  file(MAKE_DIRECTORY "${DEST}")
  file(COPY "${SOURCE}" DESTINATION "${DEST}")
endif()

# The input action texts (relays/Gamepad.json, relays/Keyboard.json) are embedded into the kiosk
# library at build time; editing a text rebuilds only the generated source.
set(KIOSK_ACTION_TEXTS ${CMAKE_SOURCE_DIR}/relays/Gamepad.json ${CMAKE_SOURCE_DIR}/relays/Keyboard.json)
set(KIOSK_ACTION_SOURCE ${CMAKE_BINARY_DIR}/generated/relays/InputActionAssetsData.cpp)
add_custom_command(
  OUTPUT ${KIOSK_ACTION_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${KIOSK_ACTION_SOURCE} -DNAMES=Gamepad,Keyboard
          -DINPUTS=${CMAKE_SOURCE_DIR}/relays/Gamepad.json,${CMAKE_SOURCE_DIR}/relays/Keyboard.json
          -P ${CMAKE_SOURCE_DIR}/relays/EmbedJson.cmake
  DEPENDS ${KIOSK_ACTION_TEXTS} ${CMAKE_SOURCE_DIR}/relays/EmbedJson.cmake
  COMMENT "Embedding the input action texts"
  VERBATIM)
target_sources(kiosk_components PRIVATE ${KIOSK_ACTION_SOURCE})

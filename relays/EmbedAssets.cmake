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
# A library of its own: a custom command waits for every library of the target it belongs to,
# and in kiosk_components that held back all of the kiosk's sources until the engine was linked.
add_library(kiosk_action_texts OBJECT ${KIOSK_ACTION_SOURCE})
target_include_directories(kiosk_action_texts PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(kiosk_action_texts PRIVATE ${KIOSK_WARNINGS})
target_sources(kiosk_components PRIVATE $<TARGET_OBJECTS:kiosk_action_texts>)

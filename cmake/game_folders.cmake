# The game's folders under src/, by layer, lowest first. A folder includes the engine, the
# content records and the layers below its own: never another folder of its own layer, never
# a higher one (tools/check_layers.cmake refuses the rest when the build starts). The desktop
# and the browser builds both take their list of game sources from here.
#   game_base    names, the manager base, the update order, layers, retiring nodes, profile keys
#   world ...    the managers, side by side: they tell each other what happened by game events
#   game         the flow: the game controller, the saved profile's flow, the level rules
#   ui           menus, HUD, options screens, captions: read the managers, never the reverse
#   diagnostics  the log listener and the start-up check of the scene's names
set(QUARNEL_GAME_LAYERS
  "game_base"
  "world player entities missions audio"
  "game"
  "ui"
  "diagnostics")

set(QUARNEL_GAME_FOLDERS "")
foreach(layer ${QUARNEL_GAME_LAYERS})
  string(REPLACE " " ";" folders "${layer}")
  list(APPEND QUARNEL_GAME_FOLDERS ${folders})
endforeach()

# The layer check's rules for the game's folders ("|folder=allowed,..." for each), given what
# every game folder may include besides the game (`below`: the engine's folders and records)
# and the layers in order.
function(quarnel_game_layer_rules out below)
  set(rules "")
  set(allowed "${below}")
  foreach(layer ${ARGN})
    string(REPLACE " " ";" folders "${layer}")
    foreach(f ${folders})
      string(APPEND rules "|${f}=${allowed}")
    endforeach()
    foreach(f ${folders})
      string(APPEND allowed ",${f}")
    endforeach()
  endforeach()
  set(${out} "${rules}" PARENT_SCOPE)
endfunction()

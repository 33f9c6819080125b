# Fails when a source file includes a header of its own layer's neighbour or
# of a layer above it (docs/ARCHITECTURE.md). Run as
#   cmake -DROOT=<repository> -P CheckLayers.cmake
# Layers, lowest first; folders of one rank must not include each other.
set(layers
  "core=0"
  "explore=1"
  "picture=1"
  "render=2" "legend=2" "export=2" "specs=2"
  "anim=3" "figure=3"
  "app/workflow=4"
  "app/window/WindowKit=5"
  "legend/window=6" "specs/window=6"
  "app/window=7" "cli=7")

# The layer of a path: the longest folder prefix in the table; -1 for none.
function(layer_of path out_rank out_folder)
  set(best_rank -1)
  set(best_folder "")
  set(best_len 0)
  foreach(entry ${layers})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 rank)
    string(LENGTH "${folder}" len)
    if(path MATCHES "^${folder}[/.]" AND len GREATER best_len)
      set(best_rank ${rank})
      set(best_folder ${folder})
      set(best_len ${len})
    endif()
  endforeach()
  set(${out_rank} ${best_rank} PARENT_SCOPE)
  set(${out_folder} ${best_folder} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
set(faults "")
foreach(source ${sources})
  if(source MATCHES "^(build|tests|bench|fuzz|examples|docs)")
    continue()
  endif()
  layer_of("${source}" rank folder)
  if(rank EQUAL -1)
    string(APPEND faults "\n  ${source}: in no layer")
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "^#include \"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/" AND NOT header MATCHES "\\.moc$")
      string(APPEND faults "\n  ${source}: \"${header}\" does not name its folder")
      continue()
    endif()
    layer_of("${header}" hrank hfolder)
    if(hrank EQUAL -1)
      continue()
    endif()
    if(hrank GREATER rank OR (hrank EQUAL rank AND NOT hfolder STREQUAL folder))
      string(APPEND faults "\n  ${source} (${folder}) includes ${header} (${hfolder})")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers:${faults}")
endif()
message(STATUS "Every include points down the layers")

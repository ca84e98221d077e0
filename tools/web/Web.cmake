# Included by the top-level CMakeLists.txt when building with Emscripten: the browser build's
# libraries as the same imported targets the native build gets from pkg-config and CMake, taken
# from the prefix that tools/web/setup.sh builds (NANADAY_WEB_DEPS). No threads, no Emscripten
# ports. The header-only libraries (GLM, nlohmann-json, stb) are the installed Debian headers,
# reached through links of their own folders only, so no host system header is ever on the path.
set(NANADAY_WEB_DEPS "" CACHE PATH "Prefix of the wasm libraries built by tools/web/setup.sh")
if(NOT EXISTS "${NANADAY_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "NANADAY_WEB_DEPS ('${NANADAY_WEB_DEPS}') holds no wasm libraries: run ./play --web")
endif()

set(WEB_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${WEB_HEADERS})
foreach(dir glm nlohmann stb)
  if(NOT EXISTS ${WEB_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

function(nanaday_web_lib name)
  cmake_parse_arguments(A "" "" "LIBS;INCLUDES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${A_LIBS})
    list(APPEND libs ${NANADAY_WEB_DEPS}/lib/lib${l}.a)
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}")
endfunction()

# Where app/audio finds stb's headers: the linked folder, never /usr/include itself.
set(STB_INCLUDE_DIR ${WEB_HEADERS} CACHE PATH "stb's headers for the browser build" FORCE)

nanaday_web_lib(Threads::Threads)
nanaday_web_lib(nlohmann_json::nlohmann_json INCLUDES ${WEB_HEADERS})
nanaday_web_lib(glm::glm INCLUDES ${WEB_HEADERS})
nanaday_web_lib(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath
  INCLUDES ${NANADAY_WEB_DEPS}/include/bullet)
nanaday_web_lib(PkgConfig::SDL2 LIBS SDL2 INCLUDES ${NANADAY_WEB_DEPS}/include/SDL2)
nanaday_web_lib(PkgConfig::IMGUI LIBS imgui INCLUDES ${NANADAY_WEB_DEPS}/include/imgui ${NANADAY_WEB_DEPS}/include)
nanaday_web_lib(PkgConfig::STB LIBS stb INCLUDES ${WEB_HEADERS}/stb)

# The game throws and catches (bad scene files, stored values): exceptions on for every file.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_compile_options(-Wno-deprecated-experimental-coroutine)  # the library has only <experimental/coroutine>

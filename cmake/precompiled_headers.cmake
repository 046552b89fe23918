# Precompiled headers for the heavy third-party headers (docs/performance.md, "Cold build").
#
# A precompiled header serves only compiles whose flags match the ones it was made with (GCC
# checks, and with -Winvalid-pch warns and parses the headers instead). Targets with the same
# flags share one: an anchor target makes it once, in the folder whose flags it carries
# (taliv_add_precompiled_headers), and its consumers reuse it (REUSE_FROM). A target whose flags
# differ from every anchor's makes its own (taliv_precompile_headers with OWN).
#
#   taliv_add_precompiled_headers(SET LIBS...)     the anchor taliv_pch_<SET>, linking LIBS for
#                                                  its consumers' definitions and include folders
#   taliv_precompile_headers(TARGET SET [OWN])     TARGET's compiles use SET
#
# With TALIV_PRECOMPILED_HEADERS OFF every compile parses its headers itself.
option(TALIV_PRECOMPILED_HEADERS "Precompile the heavy third-party headers" ON)

# The sets. Headers used by a few files of a target only are left out: a precompiled header is
# loaded by every compile of its targets, and loading one costs about a third of parsing it.
set(TALIV_PCH_std <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional> <string>
                  <string_view> <vector>)
set(TALIV_PCH_qt ${TALIV_PCH_std} <QApplication> <QCheckBox> <QComboBox> <QGroupBox> <QLabel>
                 <QLineEdit> <QListWidget> <QPushButton> <QTimer> <QWidget>)
set(TALIV_PCH_tests ${TALIV_PCH_std} <gtest/gtest.h> <gmock/gmock.h>)
set(TALIV_PCH_tests_qt ${TALIV_PCH_qt} <gtest/gtest.h> <gmock/gmock.h>)
set(TALIV_PCH_asio ${TALIV_PCH_std} <asio.hpp>)
set(TALIV_PCH_httplib ${TALIV_PCH_std} <httplib.h>)

if(TALIV_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # ccache caches compiles with clang's precompiled headers only when they carry no time stamp.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

function(taliv_add_precompiled_headers set)
  if(NOT TALIV_PRECOMPILED_HEADERS)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/taliv_pch_anchor.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiled only to make the precompiled headers of its consumers.\n")
  endif()
  add_library(taliv_pch_${set} OBJECT ${source})
  target_link_libraries(taliv_pch_${set} PRIVATE ${ARGN})
  target_precompile_headers(taliv_pch_${set} PRIVATE ${TALIV_PCH_${set}})
endfunction()

function(taliv_precompile_headers target set)
  if(NOT TALIV_PRECOMPILED_HEADERS)
    return()
  endif()
  if(NOT DEFINED TALIV_PCH_${set})
    message(FATAL_ERROR "taliv_precompile_headers(${target}): no header set '${set}'")
  endif()
  if(ARGN STREQUAL "OWN")
    target_precompile_headers(${target} PRIVATE ${TALIV_PCH_${set}})
  elseif(TARGET taliv_pch_${set})
    target_precompile_headers(${target} REUSE_FROM taliv_pch_${set})
  else()
    message(FATAL_ERROR "taliv_precompile_headers(${target}): no anchor for '${set}' "
                        "(taliv_add_precompiled_headers)")
  endif()
endfunction()

# Whether LIBS bring Qt Widgets' definitions and include folders into a compile (directly or
# through the interface of our libraries; a library's private Qt does not reach its users).
function(taliv_uses_qt_widgets out)
  set(pending ${ARGN})
  set(seen "")
  set(found FALSE)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib STREQUAL "Qt6::Widgets")
      set(found TRUE)
      break()
    endif()
    if(lib MATCHES "^\\$<" OR lib MATCHES "^Qt6::" OR lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

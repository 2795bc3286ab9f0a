# Build helpers shared by every area.
#
# Headers are included from the repository root ("platform/core/ZNLog.h"), so
# names never collide between folders. Each target gets its own precompiled
# header made of the Qt and standard headers that nearly every file uses; our
# own headers stay out of it so that editing one never rebuilds the world.

set(HD_PCH_CORE
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
  <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QVariant>
  <QtCore/QDebug> <QtCore/QFile> <QtCore/QDir> <QtCore/QFileInfo>
  <QtCore/QMutex> <QtCore/QThread> <QtCore/QTimer> <QtCore/QSettings>
  <QtCore/QCoreApplication> <QtCore/QPointer>
  <atomic> <cstdint> <functional> <memory> <string> <vector> <map> <mutex>)
set(HD_PCH_WIDGETS ${HD_PCH_CORE}
  <QtGui/QImage> <QtGui/QPixmap> <QtGui/QPainter> <QtGui/QColor> <QtGui/QFont>
  <QtWidgets/QWidget> <QtWidgets/QApplication> <QtWidgets/QDialog>
  <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QLayout>
  <QtWidgets/QMainWindow> <QtWidgets/QMessageBox>)
set(HD_PCH_TEST ${HD_PCH_WIDGETS} <gtest/gtest.h> ${CMAKE_SOURCE_DIR}/platform/testing/QtPrinters.h)

# Every library and test links the same Qt modules, so that all of them are
# compiled with the same Qt macros and can share one precompiled header
# instead of building one each: a precompiled header costs several seconds to
# make and is only valid for code compiled with the same options.
set(HD_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent)

add_library(hd_pch_lib OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
target_link_libraries(hd_pch_lib PUBLIC ${HD_QT_LIBS})
target_precompile_headers(hd_pch_lib PRIVATE ${HD_PCH_WIDGETS})

if(HUSHDESK_TESTS)
  add_library(hd_pch_test OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_link_libraries(hd_pch_test PUBLIC ${HD_QT_LIBS} GTest::gtest)
  target_precompile_headers(hd_pch_test PRIVATE ${HD_PCH_TEST})
endif()

# kind: SHARED_LIB (reused library header), TEST (reused test header),
# OWN (a header of the target's own: for targets built with other options,
# such as shared libraries with hidden symbols), NONE.
function(_hd_pch target kind)
  if(kind STREQUAL "TEST")
    target_precompile_headers(${target} REUSE_FROM hd_pch_test)
  elseif(kind STREQUAL "OWN")
    target_precompile_headers(${target} PRIVATE ${HD_PCH_CORE})
  elseif(kind STREQUAL "NONE")
  else()
    target_precompile_headers(${target} REUSE_FROM hd_pch_lib)
  endif()
endfunction()

# Moc's list of generated sources is rebuilt only when its autogen step
# runs, and with Ninja that step does not notice a header added by a glob.
# When a target's source list changes, drop the step's output stamp so that
# it runs again.
function(_hd_autogen_tracks_sources target)
  get_target_property(_sources ${target} SOURCES)
  string(MD5 _hash "${_sources}")
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.stamp)
  set(_old "")
  if(EXISTS ${_stamp})
    file(READ ${_stamp} _old)
  endif()
  if(NOT _old STREQUAL _hash)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${_stamp} "${_hash}")
  endif()
endfunction()

# hd_library(<target> [SHARED] [PCH CORE|WIDGETS|OWN|NONE]
#            SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(hd_library target)
  cmake_parse_arguments(A "SHARED" "PCH" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SHARED)
    add_library(${target} SHARED ${A_SOURCES})
  else()
    add_library(${target} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(NOT A_PCH)
    set(A_PCH CORE)
  endif()
  if(A_PCH STREQUAL "OWN" OR A_PCH STREQUAL "NONE")
    target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    target_link_libraries(${target} PUBLIC ${A_DEPS} ${HD_QT_LIBS} PRIVATE ${A_PRIVATE_DEPS})
  endif()
  _hd_pch(${target} ${A_PCH})
  _hd_autogen_tracks_sources(${target})
endfunction()

# hd_test(<target> [NOAPP] SOURCES ... DEPS ...): one GoogleTest executable, run by
# CTest offscreen with a private HOME so no test touches real user settings.
function(hd_test target)
  if(NOT HUSHDESK_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NOAPP" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  if(A_NOAPP)
    # Tests that build their own application object get no QApplication.
    target_link_libraries(${target} PRIVATE ${A_DEPS} platform_testing_noapp GTest::gtest ${HD_QT_LIBS})
  else()
    target_link_libraries(${target} PRIVATE ${A_DEPS} platform_testing GTest::gtest ${HD_QT_LIBS})
  endif()
  _hd_pch(${target} TEST)
  _hd_autogen_tracks_sources(${target})
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 600)
endfunction()

# hd_area(<name> [PCH kind] DEPS ...): the area library <name> from every
# .cpp/.h below the area's folder except tests/, and its test program
# <name>_tests from tests/*.cpp (NOAPP when the tests build their own
# application object).
function(hd_area name)
  cmake_parse_arguments(A "NOAPP_TESTS" "PCH" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _src EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/tests/")
  foreach(_ex IN LISTS A_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${_ex}")
  endforeach()
  if(NOT A_PCH)
    set(A_PCH WIDGETS)
  endif()
  hd_library(${name} PCH ${A_PCH} SOURCES ${_src} DEPS ${A_DEPS})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(_tests)
    if(A_NOAPP_TESTS)
      hd_test(${name}_tests NOAPP SOURCES ${_tests} DEPS ${name})
    else()
      hd_test(${name}_tests SOURCES ${_tests} DEPS ${name})
    endif()
  endif()
endfunction()

# Outside libraries, all from Debian packages that scripts/install-deps installs.
find_package(Threads REQUIRED)

# LAPACK (ZGGEV) through LAPACKE, and CBLAS, over OpenBLAS.
find_library(QUELMAR_OPENBLAS_LIB NAMES openblas REQUIRED)
find_library(QUELMAR_LAPACKE_LIB NAMES lapacke REQUIRED)
find_path(QUELMAR_LAPACKE_INCLUDE NAMES lapacke.h REQUIRED)
find_path(QUELMAR_CBLAS_INCLUDE NAMES cblas.h
          PATHS /usr/include/x86_64-linux-gnu/openblas-pthread /usr/include/aarch64-linux-gnu/openblas-pthread
          REQUIRED)
add_library(quelmar_lapack INTERFACE)
target_include_directories(quelmar_lapack SYSTEM INTERFACE ${QUELMAR_LAPACKE_INCLUDE} ${QUELMAR_CBLAS_INCLUDE})
target_link_libraries(quelmar_lapack INTERFACE ${QUELMAR_LAPACKE_LIB} ${QUELMAR_OPENBLAS_LIB} Threads::Threads)

if(QUELMAR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(QUELMAR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The desktop program's windows. Only ui/ libraries, app/ and their tests use Qt; the core
# libraries are also built without it (scripts/test) so that any Qt use there fails to compile.
if(QUELMAR_WITH_QT)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Svg PrintSupport Multimedia MultimediaWidgets DBus Network)
  # The x-y charts' plot, Debian's Qt 6 build of QCustomPlot.
  find_package(QCustomPlotQt6 REQUIRED)
  # The print preview saves its pages as one multi-page TIFF file.
  find_package(TIFF REQUIRED)
  if(QUELMAR_BUILD_TESTS)
    find_package(Qt6 REQUIRED COMPONENTS Test)
  endif()
endif()

if(ORVALIS_FUZZ)
  return()
endif()
# The start-up and the start window over the renewal manager (library
# recertstart, so that recertwindows never needs the manager) and the
# program orvalis_recert.
find_package(Qt5 REQUIRED COMPONENTS Network)
orvalis_add_library(recertstart LAYER 1005 recertmainwindow.h recertmainwindow.cpp recertstartup.h recertstartup.cpp)
set_target_properties(recertstart PROPERTIES AUTOMOC ON)
target_link_libraries(recertstart PUBLIC recertmanager recertwindows signergui Qt5::Network)

add_executable(orvalis_recert main.cpp)
target_link_libraries(orvalis_recert PRIVATE recertstart)

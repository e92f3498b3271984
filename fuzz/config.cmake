kivra_fuzzer(config_engine_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_engine_file_fuzz.cpp
  DEPS kivra_config kivra_kbn_writers)
kivra_fuzzer(config_user_settings_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_user_settings_fuzz.cpp
  DEPS kivra_config)
kivra_fuzzer(config_save_location_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_save_location_fuzz.cpp
  DEPS kivra_config)

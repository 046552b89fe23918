# The database access layer Camada_BaseDados and the start-up database check, over the engine.
add_library(taliv_db STATIC
  ${CMAKE_CURRENT_LIST_DIR}/texto_sql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados_Abertura.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados_Arquivos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados_Configuracao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados_Consultas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados_Dialeto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados_Edicao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados_Erros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camada_BaseDados_Renumeracao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instancia_global.cpp
  ${CMAKE_CURRENT_LIST_DIR}/verificacao_banco.cpp
)
target_include_directories(taliv_db PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(taliv_db PUBLIC taliv_db_engine taliv_installation_settings taliv_platform)

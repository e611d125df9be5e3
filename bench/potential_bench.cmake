target_link_libraries(${name} PRIVATE tarvena_potentialadapter tarvena_potential)

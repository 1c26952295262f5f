# The linked-item benchmark: deletion from a link file of 10,000 records and
# the opening of a 200-entry link list. Run: link_delete_bench [directory]
add_executable(link_delete_bench ${CMAKE_CURRENT_LIST_DIR}/link_delete_bench.cpp)
target_link_libraries(link_delete_bench PRIVATE zelmcore)
target_compile_features(link_delete_bench PRIVATE cxx_std_20)

// A yardstick for the levels of detail: one Lindstrom-Turk edge collapse of a triangle mesh
// with CGAL, stopped when the given ratio of its edges is left.
// Usage: cgal_simplify in.off out.off ratio
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_ratio_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_cost.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_placement.h>

typedef CGAL::Simple_cartesian<double> Kernel;
typedef CGAL::Surface_mesh<Kernel::Point_3> Mesh;
namespace SMS = CGAL::Surface_mesh_simplification;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: cgal_simplify in.off out.off ratio\n");
        return 1;
    }
    const double ratio = std::atof(argv[3]);
    // atof answers 0 for text that is no number, which this refuses; written as a negation, the
    // test refuses NaN too.
    if (!(ratio > 0 && ratio <= 1)) {
        std::fprintf(stderr, "cgal_simplify: the ratio must lie in (0, 1]\n");
        return 1;
    }
    Mesh mesh;
    std::ifstream in(argv[1]);
    // The order matters: the file must open and parse before its faces are tested, and
    // edge_collapse requires triangles only.
    if (!in || !(in >> mesh) || !CGAL::is_triangle_mesh(mesh)) {
        std::fprintf(stderr, "cgal_simplify: %s is not a triangle mesh in OFF\n", argv[1]);
        return 1;
    }
    const unsigned long before = mesh.number_of_edges();
    SMS::Count_ratio_stop_predicate<Mesh> stop(ratio);
    // The cost ranks the edges and the placement positions the merged vertex; collapsing ends when
    // the edge count falls below ratio times its initial value, or when no candidate edge is left.
    const int removed = SMS::edge_collapse(
        mesh, stop,
        CGAL::parameters::get_cost(SMS::LindstromTurk_cost<Mesh>()).get_placement(SMS::LindstromTurk_placement<Mesh>()));
    // Collapsed elements are only marked as removed until this call drops them and renumbers the
    // rest.
    mesh.collect_garbage();
    std::ofstream out(argv[2]);
    if (!out || !(out << mesh)) {
        std::fprintf(stderr, "cgal_simplify: cannot write %s\n", argv[2]);
        return 1;
    }
    // A collapse inside the surface takes three edges away, so 100 of them lower the edge count by
    // 300.
    std::printf("edges: %lu -> %lu (%d collapsed)\n", before, static_cast<unsigned long>(mesh.number_of_edges()), removed);
    return 0;
}

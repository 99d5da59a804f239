#!/usr/bin/env python3
"""scripts/check-layers and scripts/check-doors against small trees with roads around them planted.

The layers' fixture has three folders in the order low, mid, high; each later folder includes and
links the earlier ones. It is configured and built with CMake and Ninja (CMAKE, NINJA and CXX
from the environment, as CTest hands them; without them the test is skipped).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

REPOSITORY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPTS = os.path.join(REPOSITORY, "scripts")
# What writes the links CMake holds for check-layers --build.
LINKS = os.path.realpath(os.path.join(REPOSITORY, "cmake", "QuelmarLinks.cmake"))


def write(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))


# The checks call cmake and ninja by name: the build's own come first.
ENV = dict(os.environ, PATH=os.pathsep.join(
    [os.path.dirname(os.environ.get(v, "")) for v in ("NINJA", "CMAKE") if os.environ.get(v)] + [os.environ["PATH"]]))


def run(script, *args):
    done = subprocess.run([sys.executable, os.path.join(SCRIPTS, script), *args], capture_output=True, text=True,
                          env=ENV)
    return done.returncode, done.stdout + done.stderr


def layers_tree(root, planted):
    """The fixture; with `planted`, the roads around the order a plain text search misses: an include
    through `..`, through a macro, in an `.inc` file under `#ifndef NDEBUG` and of a header the
    build generates for a later folder; a link through a variable, from the top-level file, in a
    generator expression and through an ALIAS target; a link whose library a generator expression
    builds or looks up; includes spelled as the preprocessor reads them (`#/**/include`,
    `%:include`, a directive split by a backslash-newline); a later folder's source added to an
    earlier library, and an object library's objects taken as sources; a link through an IMPORTED
    target; a later folder's function declared by hand and called, plainly and as weak. Both trees link mid through its
    ALIAS target from high, as the order allows."""
    top = ("target_link_libraries(quelmar_low PRIVATE quelmar_high)\n"
           "            target_link_libraries(quelmar_mid PRIVATE $<$<BOOL:1>:quelmar_high>)\n"
           "            target_sources(quelmar_mid PRIVATE $<TARGET_OBJECTS:high_objects>)\n"
           "            target_link_libraries(quelmar_low PUBLIC quelmar::mid)\n"
           "            target_link_libraries(quelmar_mid PRIVATE quelmar_$<LOWER_CASE:HIGH>)\n"
           "            set_target_properties(quelmar_high PROPERTIES QUELMAR_NAME quelmar_high)\n"
           "            target_link_libraries(quelmar_low PRIVATE $<TARGET_PROPERTY:quelmar_high,QUELMAR_NAME>)\n"
           "            add_library(later_imported INTERFACE IMPORTED)\n"
           "            set_target_properties(later_imported PROPERTIES INTERFACE_LINK_LIBRARIES quelmar_high)\n"
           "            target_link_libraries(quelmar_mid PRIVATE later_imported)")
    files = {
        "CMakeLists.txt": """\
            cmake_minimum_required(VERSION 3.25)
            project(Layers LANGUAGES CXX)
            set(QUELMAR_SUBSYSTEMS low mid high)
            include(%s)
            %s
            foreach(sub IN LISTS QUELMAR_SUBSYSTEMS)
              add_subdirectory(src/${sub})
            endforeach()
            %s
            """ % ((LINKS, "set(LATER quelmar_mid)", top) if planted else (LINKS, "", "")),
        "src/low/CMakeLists.txt": """\
            add_library(quelmar_low STATIC low.cpp)
            target_include_directories(quelmar_low PUBLIC ${CMAKE_SOURCE_DIR}/src)
            target_link_libraries(quelmar_low PUBLIC ${LATER})
            """,
        "src/low/low.h": "int Low();\n",
        "src/low/low.cpp": '#include "low/low.h"\n%sint Low() { return 1; }\n'
                           % ('#include "low/../high/high.h"\n#include "low/checks.inc"\n'
                              '#define LATER_HEADER "high/high.h"\n#ifdef NDEBUG\n#include LATER_HEADER\n#endif\n'
                              if planted else ""),
    }
    for sub, below in (("mid", "low"), ("high", "mid")):
        files[f"src/{sub}/CMakeLists.txt"] = f"""\
            add_library(quelmar_{sub} STATIC {sub}.cpp)
            target_link_libraries(quelmar_{sub} PUBLIC {'quelmar::mid' if below == 'mid' else 'quelmar_' + below})
            """
        files[f"src/{sub}/{sub}.h"] = f"int {sub.title()}();\n"
        files[f"src/{sub}/{sub}.cpp"] = (f'#include "{sub}/{sub}.h"\n#include "{below}/{below}.h"\n'
                                         f"int {sub.title()}() {{ return {below.title()}() + 1; }}\n")
    files["src/mid/CMakeLists.txt"] += "add_library(quelmar::mid ALIAS quelmar_mid)\n"
    # A header the build generates for high, into its own build folder.
    files["src/high/CMakeLists.txt"] += ('file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/generated/high_version.h "int HighVersion();\\n")\n'
                                         "target_include_directories(quelmar_high PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)\n")
    files["src/high/extra.cpp"] = '#include "high/high.h"\nint Extra() { return High(); }\n'
    files["src/high/objects.cpp"] = "int Objects() { return 2; }\n"
    if planted:
        files["src/high/CMakeLists.txt"] += "target_sources(quelmar_low PRIVATE extra.cpp)\n"
        files["src/high/CMakeLists.txt"] += "add_library(high_objects OBJECT objects.cpp)\n"
        files["src/low/checks.inc"] = "#ifndef NDEBUG\n#include \"high/high.h\"\n#endif\n"
        files["src/low/spellings.h"] = ('#/**/include "high/high.h"\n%:include "high/high.h"\n'
                                        '#include \\\n"high/high.h"\n# /* a comment\n over two lines */ include "high/high.h"\n')
        files["src/low/version.cpp"] = '#include "high_version.h"\nint Version() { return 1; }\n'
        # A later folder's function declared by hand and called: no include, no link of its own.
        files["src/low/hand.cpp"] = "int High();\nint HandMade() { return High(); }\n"
        # The same declared weak: the archive holds it as a weak undefined symbol.
        files["src/low/weak.cpp"] = "__attribute__((weak)) int Mid();\nint WeakMade() { return Mid(); }\n"
        files["src/low/CMakeLists.txt"] += ("target_sources(quelmar_low PRIVATE version.cpp hand.cpp weak.cpp)\n"
                                            "target_include_directories(quelmar_low PRIVATE ${CMAKE_BINARY_DIR}/src/high/generated)\n")
    write(root, files)


@unittest.skipUnless(all(os.environ.get(v) for v in ("CMAKE", "NINJA", "CXX")), "CMAKE, NINJA or CXX not given")
class CheckLayers(unittest.TestCase):
    def built(self, planted):
        root = tempfile.mkdtemp(prefix="check-layers-")
        self.addCleanup(shutil.rmtree, root)
        layers_tree(root, planted)
        build = os.path.join(root, "build")
        for command in ([os.environ["CMAKE"], "-S", root, "-B", build, "-G", "Ninja",
                         "-DCMAKE_MAKE_PROGRAM=" + os.environ["NINJA"], "-DCMAKE_CXX_COMPILER=" + os.environ["CXX"]],
                        [os.environ["CMAKE"], "--build", build]):
            subprocess.run(command, check=True, capture_output=True, env=ENV)
        return root, build

    def test_the_order_kept_passes(self):
        root, build = self.built(planted=False)
        self.assertEqual(run("check-layers", root)[0], 0)
        code, out = run("check-layers", "--build", build, root)
        self.assertEqual(code, 0, out)

    def test_each_road_around_the_order_is_caught(self):
        root, build = self.built(planted=True)
        code, sources = run("check-layers", root)
        self.assertEqual(code, 1, sources)
        code, built = run("check-layers", "--build", build, root)
        self.assertEqual(code, 1, built)
        cases = [
            # (road, what the source check says, what the build check says)
            ("an include through ..", "src/low/low.cpp:2: includes low/../high/high.h, but high comes after low",
             "opens src/high/high.h, but high comes after low"),
            ("a link through a variable", None, "quelmar_low links quelmar_mid, but mid comes after low"),
            ("a link from the top-level file", "CMakeLists.txt:9: quelmar_low links quelmar_high, but high comes after low",
             "quelmar_low links quelmar_high, but high comes after low"),
            ("a link in a generator expression", "CMakeLists.txt:10: quelmar_mid links quelmar_high, but high comes after mid",
             "quelmar_mid links quelmar_high, but high comes after mid"),
            ("a later folder's source in an earlier library",
             "src/high/CMakeLists.txt:5: adds sources of high to quelmar_low, but high comes after low",
             "quelmar_low compiles src/high/extra.cpp, but high comes after low"),
            ("an object library's objects", None, "quelmar_mid links high_objects, but high comes after mid"),
            ("a link through an ALIAS target", "CMakeLists.txt:12: quelmar_low links quelmar::mid, but mid comes after low",
             "quelmar_low links quelmar::mid, but mid comes after low"),
            ("a header the build generates for a later folder", None,
             "opens build/src/high/generated/high_version.h, but high comes after low"),
            ("an include in an .inc file under #ifndef NDEBUG",
             "src/low/checks.inc:2: includes high/high.h, but high comes after low", None),
            ("an include through a macro", "src/low/low.cpp:6: includes through the macro LATER_HEADER", None),
            ("an include with a comment for a blank", "src/low/spellings.h:1: includes high/high.h", None),
            ("an include spelled with a digraph", "src/low/spellings.h:2: includes high/high.h", None),
            ("an include split by a backslash-newline", "src/low/spellings.h:3: includes high/high.h", None),
            ("an include with a comment over two lines", "src/low/spellings.h:5: includes high/high.h", None),
            ("a library's name built by a generator expression",
             "CMakeLists.txt:13: links through the generator expression $<LOWER_CASE:HIGH>",
             "quelmar_mid links through the generator expression $<LOWER_CASE:HIGH>"),
            ("a link through an IMPORTED target", None,
             "quelmar_mid links quelmar_high (through later_imported), but high comes after mid"),
            ("a later folder's function declared by hand", None,
             "libquelmar_low.a(hand.cpp.o): uses High(), defined in quelmar_high, but high comes after low"),
            ("a later folder's function declared by hand as weak", None,
             "libquelmar_low.a(weak.cpp.o): uses Mid(), defined in quelmar_mid, but mid comes after low"),
            ("a library's name read from a property",
             "CMakeLists.txt:15: links through the generator expression $<TARGET_PROPERTY:quelmar_high,QUELMAR_NAME>",
             "quelmar_low links through the generator expression $<TARGET_PROPERTY:quelmar_high,QUELMAR_NAME>"),
        ]
        for road, in_sources, in_build in cases:
            with self.subTest(road):
                if in_sources:
                    self.assertIn(in_sources, sources)
                if in_build:
                    self.assertIn(in_build, built)
        # The links and includes that follow the order are not named.
        self.assertNotIn("quelmar_mid links quelmar_low", built)
        self.assertNotIn("src/mid/mid.cpp", built + sources)


class CheckDoors(unittest.TestCase):
    STATE = """\
        bool ResultsValid();
        class TRunVerdict {
          friend class TSimulationRun;       // solver/simulation_run.h
          friend struct TRunVerdictForTests; // tests/support/run_verdict.h
          static void SetResultsValid(bool valid);
          static void SetResultsComputedFrom(std::uint64_t inputs);
        };
        """
    HOMES = {
        "src/solver/simulation_run.h": "class TSimulationRun {\npublic:\n  TRunResult Execute();\n"
                                       "  void EndAfterError() noexcept;\n\nprivate:\n  void Finish();\n"
                                       "  static int Inline() { return 1; }\n  struct TPart {\n    int n;\n  };\n};\n",
        "src/project/computation_command.cpp": "void GiveBack() { SetSimulationRunning(false); }\n",
        "src/solver/simulation_files.cpp": "void TSimulationRun::Finish() { TRunVerdict::SetResultsValid(true); }\n",
        "tests/support/run_verdict.h":
            "struct TRunVerdictForTests {\n  static void Set(bool v) { TRunVerdict::SetResultsValid(v); }\n};\n",
        "src/layout/state.h": STATE,
        "src/layout/state.cpp": "void TRunVerdict::SetResultsValid(bool valid) { resultsValid = valid; }\n",
        "src/app/reads.cpp": """\
            // class TSimulationRun { in a comment is no definition, nor TRunVerdict named.
            const char* text = "struct TRunVerdictForTests {";
            class TSimulationRun;
            struct TSimulationRunner {};
            class TDerived : public TSimulationRun {};
            #define SQUARE(x) ((x) * (x))
            int Four() { return SQUARE(2); }
            bool Read() { return ResultsValid(); }
            int Thousand() { return 1'000 + 'a'; }
            const char* raw = u8R"x(TRunVerdict)x";
            """,
        "tests/support/a_test.cpp": '#include "run_verdict.h"\n',
        # A file of the run by what it defines, whatever its name.
        "src/solver/run_finish.cpp": "void TSimulationRun::Spare(int n) const {\n  TRunVerdict::SetResultsValid(n > 0);\n}\n",
        # The settings section's reader and a layer key, and what they may reach.
        "src/solver/settings_section_reader.cpp": '#include <string>\n#include "solver/settings_section_values.h"\n',
        "src/solver/layer_keys.cpp": '#include "platform/exprparser.h"\n#include "solver/settings_section_values.h"\n',
        "src/solver/settings_section_values.h": '#include "solver_settings/run_settings.h"\n',
        "src/solver_settings/run_settings.h": "struct TRunSettings {};\n",
        "src/platform/exprparser.h": "class TParser {};\n",
        "src/solver/settings_section.h": '#include "solver/settings_section_values.h"\nvoid InstallSection();\n',
        "src/netdata/stored_results.h": "void EmptySimulationStore();\n",
    }

    def check(self, files):
        root = tempfile.mkdtemp(prefix="check-doors-")
        self.addCleanup(shutil.rmtree, root)
        write(root, {**self.HOMES, **files})
        return run("check-doors", root)

    def test_the_doors_kept_pass(self):
        code, out = self.check({})
        self.assertEqual(code, 0, out)

    def test_each_road_the_compiler_lets_pass_is_caught(self):
        state = textwrap.dedent(self.STATE)
        cases = [
            # Whom the door trusts: one more friend, by any spelling.
            ("src/layout/state.h", state.replace("  static", "  friend class TNewcomer;\n  static"),
             "TRunVerdict holds `friend class TNewcomer`"),
            ("src/layout/state.h", "#define LET_IN(x) friend x;\n" + state.replace("  static", "  LET_IN(class TNewcomer)\n  static"),
             "TRunVerdict holds `LET_IN ( class TNewcomer )"),
            # A second definition of a class the door trusts, or of the door itself.
            ("tests/solver/a_test.cpp", "class [[maybe_unused]] TSimulationRun {\npublic:\n  void F();\n};\n",
             "tests/solver/a_test.cpp:1: defines TSimulationRun"),
            ("src/editor/b.cpp", "struct alignas(8) TSimulationRun final {};\n", "src/editor/b.cpp:1: defines TSimulationRun"),
            ("src/project/d.cpp", "namespace quelmar {\nclass TSimulationRun {\n  void F();\n};\n}\n",
             "src/project/d.cpp:2: defines TSimulationRun"),
            ("src/app/e.cpp", "struct quelmar::TRunVerdictForTests final {};\n", "src/app/e.cpp:1: defines TRunVerdictForTests"),
            ("app/f.cpp", "#define KIND struct\nKIND __attribute__((aligned(8))) TSimulationRun : TBase {};\n",
             "app/f.cpp:2: defines TSimulationRun"),
            ("tools/g.cpp", "class TSimulation\\\nRun {};\n", "tools/g.cpp:1: defines TSimulationRun"),
            ("bench/h.cpp", "class \\u0054SimulationRun {};\n", "bench/h.cpp:1: defines TSimulationRun"),
            ("fuzz/i.cpp", "struct TRunVerdictForTests <% %>;\n", "fuzz/i.cpp:1: defines TRunVerdictForTests"),
            ("src/charts/j.cpp", "class TRunVerdict {\npublic:\n  static void SetResultsValid(bool);\n};\n",
             "src/charts/j.cpp:1: defines TRunVerdict"),
            # Macros that name them or take their names, or undo access.
            ("src/design/k.h", "#define RUN TSimulationRun\nclass RUN {};\n", "src/design/k.h:1: a macro that names TSimulationRun"),
            ("src/design/l.h", "#define DEFINE(name) class name {}\nDEFINE(TRunVerdictForTests);\n",
             "src/design/l.h:2: gives TRunVerdictForTests to the macro DEFINE"),
            ("src/netdata/m.cpp", '#define private public\n#include "layout/state.h"\n',
             "src/netdata/m.cpp:1: a macro that redefines the keyword private"),
            # An explicit instantiation skips access checks: it takes the private setter.
            ("src/glviews/n.cpp",
             "template <auto F> struct Steal {\n  friend void Call(bool v) { F(v); }\n};\n"
             "template struct Steal<&TRunVerdict::SetResultsValid>;\n",
             "src/glviews/n.cpp:4: names TRunVerdict"),
            # A file is the run's by its place, not by naming a member of the run (here under #if 0).
            ("src/editor/s.cpp",
             "#if 0\nvoid TSimulationRun::Finish();\n#endif\ntemplate <auto F> struct Steal {\n"
             "  friend void Call(bool v) { F(v); }\n};\ntemplate struct Steal<&TRunVerdict::SetResultsValid>;\n",
             "src/editor/s.cpp:7: names TRunVerdict"),
            ("src/app/o.cpp", '#include "../../tests/support/run_verdict.h"\n', "src/app/o.cpp:1: includes ../../tests/support/run_verdict.h"),
            ("bench/p.cpp", '#include "run_verdict.h"\n', "bench/p.cpp:1: includes run_verdict.h"),
            ("src/solver/q.inc", "class TSimulationRun {};\n", "src/solver/q.inc:1: defines TSimulationRun"),
            ("src/solver/r.ipp", "#define VERDICT TRunVerdict\n", "src/solver/r.ipp:1: a macro that names TRunVerdict"),
            # Read as the lexer reads it: a digit separator starts no character literal.
            ("src/charts/t.cpp", self.KEY + "template struct TKey<1'0, &TRunVerdict::SetResultsValid>;\n",
             "src/charts/t.cpp:4: names TRunVerdict"),
            # The tests' verdict included by a directive spelled as the preprocessor reads it.
            ("src/charts/u.cpp", '%:include "../../tests/support/run_verdict.h"\n',
             "src/charts/u.cpp:1: includes ../../tests/support/run_verdict.h"),
            ("src/charts/v.cpp", '#include \\\n"../../tests/support/run_verdict.h"\n',
             "src/charts/v.cpp:1: includes ../../tests/support/run_verdict.h"),
            ("src/charts/w.cpp", '#define VERDICT "../../tests/support/run_verdict.h"\n#include VERDICT\n',
             "src/charts/w.cpp:1: defines a macro that names ../../tests/support/run_verdict.h"),
            # A macro given a word of the door's body, defined before the body is read.
            ("src/charts/x.cpp", "#define valid valid); friend void Open(bool v) { SetResultsValid(v); } "
                                 'static void Spare(bool spare\n#include "layout/state.h"\n',
             "src/charts/x.cpp:1: a macro named valid"),
            ("src/charts/y.cpp", "#define SetResultsValid(v) Open(v)\n", "src/charts/y.cpp:1: a macro named SetResultsValid"),
            # Read with the line ends the compiler takes: a byte order mark, CR LF, a lone CR.
            ("src/charts/z.cpp", '\ufeff#include "../../tests/support/run_verdict.h"\n',
             "src/charts/z.cpp:1: includes ../../tests/support/run_verdict.h"),
            ("tools/crlf.cpp", "class TSimulation\\\r\nRun {};\r\n", "tools/crlf.cpp:1: defines TSimulationRun"),
            ("tools/blank.cpp", "class TSimulation\\ \nRun {};\n", "tools/blank.cpp:1: defines TSimulationRun"),
            ("src/charts/cr.cpp", self.KEY + "// a note\rtemplate struct TKey<10, &TRunVerdict::SetResultsValid>;\n",
             "src/charts/cr.cpp:5: names TRunVerdict"),
            # An identifier ending in R before a string opens no raw string literal.
            ("src/charts/raw.cpp", 'const char* a = CAPTION_R"(";\n' + self.INSTANTIATION + 'const char* b = ")";\n',
             "src/charts/raw.cpp:5: names TRunVerdict"),
            # The tests' verdict by its own name.
            ("src/charts/tests.cpp", "void Bless() { TRunVerdictForTests::Set(true); }\n",
             "src/charts/tests.cpp:1: names TRunVerdictForTests"),
            # What the run offers every caller: one more member, static or not, or a friend.
            ("src/solver/simulation_run.h", "class TSimulationRun {\npublic:\n  TRunResult Execute();\n"
                                            "  static void Bless() { TRunVerdict::SetResultsValid(true); }\n};\n",
             "TSimulationRun gives everyone `static void Bless ( ) { }`"),
            ("src/solver/simulation_run.h", "class TSimulationRun {\n  friend void Bless();\n  void Finish();\n};\n",
             "TSimulationRun gives everyone `friend void Bless ( )`"),
            # A file is the run's by a member of the run it alone defines, outside every condition, not
            # by its name; a call followed by a block defines nothing.
            ("src/solver/simulation_steal.cpp", self.INSTANTIATION, "src/solver/simulation_steal.cpp:4: names TRunVerdict"),
            ("src/editor/twice.cpp", "void TSimulationRun::Finish() { TRunVerdict::SetResultsValid(true); }\n",
             "src/editor/twice.cpp:1: defines TSimulationRun::Finish(), which 1 other definition(s) define too "
             "(src/solver/simulation_files.cpp)"),
            ("src/editor/renamed.cpp", "void TSimulationRun::Spare(int count) const { TRunVerdict::SetResultsValid(true); }\n",
             "src/editor/renamed.cpp:1: defines TSimulationRun::Spare(int) const"),
            ("src/editor/dead.cpp", "#if 0\nvoid TSimulationRun::Dead() {}\n#endif\n" + self.INSTANTIATION,
             "src/editor/dead.cpp:7: names TRunVerdict"),
            ("src/editor/call.cpp", "void F() {\n  if (TSimulationRun::Spare(1)) {\n  }\n}\n" + self.INSTANTIATION,
             "src/editor/call.cpp:8: names TRunVerdict"),
            # The settings section's reader and its key handlers reach the section's value types only:
            # a header of the program's state, or the one that declares InstallSection and the host.
            ("src/solver/layer_keys.cpp", '#include "solver/settings_section_values.h"\n#include "netdata/stored_results.h"\n'
                                          "bool ReadLayerThickness() {\n  EmptySimulationStore();\n  return true;\n}\n",
             "src/solver/layer_keys.cpp:2: includes src/netdata/stored_results.h, which src/solver/layer_keys.cpp reaches"),
            ("src/solver/settings_section_reader.cpp", '#include "solver/settings_section.h"\n',
             "src/solver/settings_section_reader.cpp:1: includes src/solver/settings_section.h"),
            ("src/solver/settings_section_values.h", '#include "solver_settings/run_settings.h"\n#include "../layout/state.h"\n',
             "src/solver/settings_section_values.h:2: includes src/layout/state.h, which src/solver/layer_keys.cpp reaches"),
            # SimulationRunning lowered by a file not among its door's callers.
            ("src/charts/stop.cpp", "void Stop() { SetSimulationRunning(false); }\n",
             "src/charts/stop.cpp:1: names SetSimulationRunning"),
        ]
        for path, text, fault in cases:
            with self.subTest(path):
                code, out = self.check({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(fault, out)

    def test_the_trees_section_reader_is_held_to_its_values(self):
        # The tree's own reader and layer keys, each given a key that empties the store's results.
        root = tempfile.mkdtemp(prefix="check-doors-tree-")
        self.addCleanup(shutil.rmtree, root)
        shutil.copytree(os.path.join(REPOSITORY, "src"), os.path.join(root, "src"))
        for reader in ("src/solver/layer_keys.cpp", "src/solver/settings_section_reader.cpp"):
            with open(os.path.join(root, reader), encoding="utf-8") as f:
                text = f.read()
            with open(os.path.join(root, reader), "w", encoding="utf-8") as f:
                f.write('#include "netdata/stored_results.h"\n' + text + "void EmptyingKey() { EmptySimulationStore(); }\n")
        code, out = run("check-doors", root)
        self.assertEqual(code, 1, out)
        for reader in ("src/solver/layer_keys.cpp", "src/solver/settings_section_reader.cpp"):
            self.assertIn(f"{reader}:1: includes src/netdata/stored_results.h, which {reader} reaches", out)

    KEY = "template <int N, auto F> struct TKey {\n  friend void Open(bool v) { F(v); }\n};\n"
    INSTANTIATION = KEY + "template struct TKey<10, &TRunVerdict::SetResultsValid>;\n"

    def test_every_file_the_compiler_reads_is_read(self):
        instantiation = self.KEY + "template struct TKey<10, &TRunVerdict::SetResultsValid>;\n"
        cases = [
            # A folder by its whole name: tests/datasheets is not tests/data.
            ({"tests/datasheets/door_key.h": instantiation, "src/charts/a.cpp": '#include "../../tests/datasheets/door_key.h"\n'},
             "tests/datasheets/door_key.h:4: names TRunVerdict"),
            # Whatever its name ends with, a file a source includes.
            ({"src/charts/plant_key.txt": instantiation, "src/charts/b.cpp": '#include "plant_key.txt"\n'},
             "src/charts/plant_key.txt:4: names TRunVerdict"),
            ({"tests/data/key.txt": instantiation, "src/charts/c.cpp": '#include "../../tests/data/key.txt"\n'},
             "tests/data/key.txt:4: names TRunVerdict"),
            # A NUL byte in a comment.
            ({"src/charts/d.h": "// \0\n" + instantiation}, "src/charts/d.h:5: names TRunVerdict"),
            # A header of the tests' that includes the verdict, as a fixture would, included from src/.
            ({"tests/support/bless.h": '#include "run_verdict.h"\ninline void Bless() { TRunVerdictForTests::Set(true); }\n',
              "src/charts/e.cpp": '\n#include "../../tests/support/bless.h"\n'},
             "src/charts/e.cpp:2: includes tests/support/bless.h, which reaches tests/support/run_verdict.h"),
        ]
        for files, fault in cases:
            with self.subTest(fault):
                code, out = self.check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(fault, out)


if __name__ == "__main__":
    unittest.main()

// The automation server's result codes and the bit fields and enumerations of its object model.
// Results are 32-bit HRESULT values: negative for failure, 0 or a positive code for success (the
// server's own test call answers 12). Values are fixed by the host's interface definitions, so
// they are written out rather than derived.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "solver_settings/solver_state.h"

namespace quelmar {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT RPC_E_CALL_REJECTED = static_cast<HRESULT>(0x80010001u); // busy

// An error that carries its own result code; any other exception becomes E_UNEXPECTED.
class AutomationError : public std::runtime_error {
public:
  AutomationError(HRESULT code, const std::string& what) : std::runtime_error(what), Code(code) {}
  HRESULT Code;
};

// eEMDataTypes: what the server holds valid.
enum : std::int32_t {
  SM_Frequency = 1,
  SM_Geometry = 2,
  SM_PortPars = 4,
  SM_Currents = 8,
  SM_Fields = 16,
  SM_AntPats = 32,
  SM_Units = 64,
  SM_SolverOptions = 268435456,
  SM_AllTypes = -1,
};

// eMaterialType
enum : std::int32_t {
  MT_Begin = 0,
  MT_RealCond = 1,
  MT_PEC_Cond = 2,
  MT_Dielectric = 3,
  MT_BoundNone = 4,
  MT_BoundPEC = 5,
  MT_BoundPMW = 6,
  MT_BoundABS = 7,
  MT_BoundSI = 8,
  MT_End = 9,
};

// eEnclosureBounds
enum : std::int32_t { EB_North = 1, EB_South = 2, EB_East = 3, EB_West = 4, EB_Up = 5, EB_Down = 6 };

// eShapeProps: bits of PassedProperties for shapes, layers and ports.
enum : std::int32_t {
  SP_MatlIndex = 1,
  SP_MeshIndex = 2,
  SP_LayerIndex = 4,
  SP_Thickness = 8,
  SP_BendType = 16,
  SP_TraceWidth = 32,
  SP_ShapeFillPat = 64,
  SP_ViaFillPat = 128,
  SP_MatrixIndex = 256,
  SP_DeEmbedDist = 512,
  SP_EndOfTypes = 1024,
};

// eMaterialProperties: the bits the server reads (the others are accepted and ignored).
enum : std::int32_t {
  MP_Er = 1,
  MP_ErX = 2,
  MP_Tand = 16,
  MP_Ur = 256,
  MP_Sigma = 65536,
  MP_DC_Resistance = 16777216,
  MP_RF_Impedance = 33554432,
};

// EMeshingSpec
enum : std::int32_t {
  MS_VeryHi = 1,
  MS_High = 2,
  MS_Medium = 4,
  MS_Course = 8,
  MS_Default = 16,
};

inline constexpr std::int32_t FS_Color_Filter = 16777215;

// The server's fixed answers.
inline constexpr HRESULT ProvaMyEMSimulatorResult = 12;
inline constexpr std::int32_t ServerVersionNumber = 9;
inline constexpr std::int32_t ServerSaveCapability = SM_Frequency | SM_Geometry | SM_PortPars;

// Physical ranges of the host's arguments; a value outside them is refused with E_INVALIDARG
// before anything changes. The highest frequency is the one every run keeps to, and no shielded
// planar structure comes near a kilometre (its box modes alone would outgrow any run).
// Other than 0, which stands for the lowest one.
inline constexpr double MinFrequencyHz = MinFrequencyGHz * 1e9;
inline constexpr double MaxFrequencyHz = MaxFrequencyGHz * 1e9;
inline constexpr double MaxStructureLength = 1000.0; // [m] enclosure sides and thicknesses
// [m] the narrowest enclosure side a project file holds (its reader refuses a narrower box as
// damage): a box or a scale that cannot reach it would give a project that never opens again.
inline constexpr double MinEnclosureSide = 1e-9;
// [B] what meshing keeps per pair of shapes whose outline boxes meet: an entry with its contact
// points in each shape's list, for each of the two lists a mesh builds.
inline constexpr std::uint64_t ContactPairBytes = 512;

// What the server keeps of the host's strings: a material's name of at most MaxNameBytes, and at
// most MaxMaterials materials in a definition, so that the names it keeps stay within 1 MiB
// (and looking one up stays cheap). A longer name, or one material more, gets E_INVALIDARG.
inline constexpr std::size_t MaxNameBytes = 256;
inline constexpr std::size_t MaxMaterials = 4096;

// Identifiers the host sees (ours are fixed GUIDs of this program).
inline constexpr const char* OrlixClassId = "{5B0C8E4A-3F1D-4C6E-9A2B-7D4E1F0A9C31}";
inline constexpr const char* AboutPageClassId = "{8E2F6A1C-4B7D-4E9A-8C3F-2A6D1B5E7F40}";

} // namespace quelmar

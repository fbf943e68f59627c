/*
 * Fills the service-value and tax parameters of the DACTE report from one CT-e through a fixed
 * table with three blocks. Each VALUE pairs a report parameter name with a getter path that starts
 * at the document c. The first block reads the service totals, the second repeats per component
 * with the index i, and the third reads every ICMS group. ValuesStep hands the table to RunStep,
 * which runs the blocks in the order listed.
 */
#include "dacte/params_values.h"

#include "dacte/param_rows.h"

namespace dacte {

namespace {

// VTPrest and VRec are set again by a complement CT-e's block.
constexpr Setting kService[] = {
  VALUE("VTPrest", c.Get_VPrest(), Get_VTPrest()),
  VALUE("VRec",    c.Get_VPrest(), Get_VRec()),
};

// Components, the index appended: COMP_NOM_SERV0 ... COMP_NOM_SERV12.
constexpr Setting kComponent[] = {
  VALUE("COMP_NOM_SERV", c.Get_VPrest().Get_Comp().Get_Item(i), Get_XNome()),
  VALUE("COMP_VAL_SERV", c.Get_VPrest().Get_Comp().Get_Item(i), Get_VComp()),
};

// Every ICMS group under names of its own; InfAdFisco is set again by a
// complement CT-e's block.
constexpr Setting kTaxes[] = {
  VALUE("CST_CST00",    c.Get_Imp().Get_ICMS().Get_CST00(), Get_CST()),
  VALUE("VBC_CST00",    c.Get_Imp().Get_ICMS().Get_CST00(), Get_VBC()),
  VALUE("PICMS_CST00",  c.Get_Imp().Get_ICMS().Get_CST00(), Get_PICMS()),
  VALUE("VICMS_CST00",  c.Get_Imp().Get_ICMS().Get_CST00(), Get_VICMS()),
  VALUE("CST_CST20",    c.Get_Imp().Get_ICMS().Get_CST20(), Get_CST()),
  VALUE("PRedBC_CST20", c.Get_Imp().Get_ICMS().Get_CST20(), Get_PRedBC()),
  VALUE("VBC_CST20",    c.Get_Imp().Get_ICMS().Get_CST20(), Get_VBC()),
  VALUE("PICMS_CST20",  c.Get_Imp().Get_ICMS().Get_CST20(), Get_PICMS()),
  VALUE("VICMS_CST20",  c.Get_Imp().Get_ICMS().Get_CST20(), Get_VICMS()),
  VALUE("CST_CST45",    c.Get_Imp().Get_ICMS().Get_CST45(), Get_CST()),
  VALUE("CST_CST80",    c.Get_Imp().Get_ICMS().Get_CST80(), Get_CST()),
  VALUE("VBC_CST80",    c.Get_Imp().Get_ICMS().Get_CST80(), Get_VBC()),
  VALUE("PICMS_CST80",  c.Get_Imp().Get_ICMS().Get_CST80(), Get_PICMS()),
  VALUE("VICMS_CST80",  c.Get_Imp().Get_ICMS().Get_CST80(), Get_VICMS()),
  VALUE("VCred_CST80",  c.Get_Imp().Get_ICMS().Get_CST80(), Get_VCred()),
  VALUE("CST_CST81",    c.Get_Imp().Get_ICMS().Get_CST81(), Get_CST()),
  VALUE("PRedBC_CST81", c.Get_Imp().Get_ICMS().Get_CST81(), Get_PRedBC()),
  VALUE("VBC_CST81",    c.Get_Imp().Get_ICMS().Get_CST81(), Get_VBC()),
  VALUE("PICMS_CST81",  c.Get_Imp().Get_ICMS().Get_CST81(), Get_PICMS()),
  VALUE("VICMS_CST81",  c.Get_Imp().Get_ICMS().Get_CST81(), Get_VICMS()),
  VALUE("CST_CST90",    c.Get_Imp().Get_ICMS().Get_CST90(), Get_CST()),
  VALUE("PRedBC_CST90", c.Get_Imp().Get_ICMS().Get_CST90(), Get_PRedBC()),
  VALUE("VBC_CST90",    c.Get_Imp().Get_ICMS().Get_CST90(), Get_VBC()),
  VALUE("PICMS_CST90",  c.Get_Imp().Get_ICMS().Get_CST90(), Get_PICMS()),
  VALUE("VICMS_CST90",  c.Get_Imp().Get_ICMS().Get_CST90(), Get_VICMS()),
  VALUE("VCred_CST90",  c.Get_Imp().Get_ICMS().Get_CST90(), Get_VCred()),
  VALUE("InfAdFisco",   c.Get_Imp(),                        Get_InfAdFisco()),
};

// Only the component block repeats: its count comes from the document's component list, and the 13
// agrees with the thirteen names COMP_NOM_SERV0 through COMP_NOM_SERV12. The other two blocks are
// read once.
constexpr Block kStep[] = {
  {kService},
  {kComponent, nullptr, COUNT(c.Get_VPrest().Get_Comp()), 13},
  {kTaxes},
};

}  // namespace

// kStep has static storage, so the table that the returned Step refers to outlives every call and
// is the same on each call.
Step ValuesStep() { return kStep; }

}  // namespace dacte

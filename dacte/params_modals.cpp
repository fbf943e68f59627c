/*
 * Sets the DACTE parameters of the transport modes of a normal CT-e (road, air, water, rail and
 * pipeline), then dangerous goods and new vehicles. The helpers from Norm to DetVag0 shorten the
 * paths. Those ending in Get_Item(0) take the first element of a list, so each list gives one item
 * only: one vehicle, one driver, one seal, one wagon. Every block in kStep that uses such an item
 * carries a WHEN that tests the list with Has first. Single groups are read with no condition.
 * Several names repeat across blocks, and kStep's order decides which value is set last.
 */
#include "dacte/params_modals.h"

#include "dacte/param_rows.h"

namespace dacte {

namespace {

using cte_v102::TXMLInfCte;

// Norm and Rodo are the roots of most paths. Rodo goes through Norm, so every road row also reads
// InfCTeNorm.
auto Norm(const TXMLInfCte& c) { return c.Get_InfCTeNorm(); }
auto Rodo(const TXMLInfCte& c) { return Norm(c).Get_Rodo(); }
// Veic0 takes the first vehicle with no check of its own. kVehicle and kVehicleOwner use it, and
// both are guarded by Has(Rodo(c).Get_Veic()).
auto Veic0(const TXMLInfCte& c) { return Rodo(c).Get_Veic().Get_Item(0); }
auto Ferrov(const TXMLInfCte& c) { return Norm(c).Get_Ferrov(); }
// DCL0 and DetVagDCL0 chain two Get_Item(0) calls, giving the first wagon of the first
// declaration. HasDeclarationWagon tests both lists before either item is taken.
auto DCL0(const TXMLInfCte& c) { return Ferrov(c).Get_DCL().Get_Item(0); }
auto DetVagDCL0(const TXMLInfCte& c) { return DCL0(c).Get_DetVagDCL().Get_Item(0); }
// DetVag0 is the first wagon of Ferrov's own list, outside any declaration. kWagon reads the same
// five wagon names from it as kDeclarationWagon reads from DetVagDCL0.
auto DetVag0(const TXMLInfCte& c) { return Ferrov(c).Get_DetVag().Get_Item(0); }

// kRoad reads only single groups of Rodo (CTRB, Occ with its EmiOcc, and ValePed), never a list
// item, so it has no condition in kStep. Its names carry the _Rodo suffix and so stay apart from
// later plain names such as RNTRC and DPrev.
constexpr Setting kRoad[] = {
  VALUE("RNTRC_Rodo",             Rodo(c),                           Get_RNTRC()),
  VALUE("DPrev_Rodo",             Rodo(c),                           Get_DPrev()),
  VALUE("Lota_Rodo",              Rodo(c),                           Get_Lota()),
  VALUE("Serie_Rodo_CTRB",        Rodo(c).Get_CTRB(),                Get_Serie()),
  VALUE("NCTRB_Rodo_CTRB",        Rodo(c).Get_CTRB(),                Get_NCTRB()),
  VALUE("Serie_Rodo_Occ",         Rodo(c).Get_Occ(),                 Get_Serie()),
  VALUE("NOcc_Rodo_Occ",          Rodo(c).Get_Occ(),                 Get_NOcc()),
  VALUE("DEmi_Rodo_Occ",          Rodo(c).Get_Occ(),                 Get_DEmi()),
  VALUE("CNPJ_Rodo_Occ",          Rodo(c).Get_Occ().Get_EmiOcc(),    Get_CNPJ()),
  VALUE("CInt_Rodo_Occ",          Rodo(c).Get_Occ().Get_EmiOcc(),    Get_CInt()),
  VALUE("IE_Rodo_Occ",            Rodo(c).Get_Occ().Get_EmiOcc(),    Get_IE()),
  VALUE("UF_Rodo_Occ",            Rodo(c).Get_Occ().Get_EmiOcc(),    Get_UF()),
  VALUE("Fone_Rodo_Occ",          Rodo(c).Get_Occ().Get_EmiOcc(),    Get_Fone()),
  VALUE("NroRE_Rodo_valePed",     Rodo(c).Get_ValePed(),             Get_NroRE()),
  VALUE("VTValePed_Rodo_valePed", Rodo(c).Get_ValePed(),             Get_VTValePed()),
  VALUE("RespPg_Rodo_valePed",    Rodo(c).Get_ValePed(),             Get_RespPg()),
};

// The first toll device of ValePed. This block is set only when Has reports the Disp list.
constexpr Setting kTollDevice[] = {
  VALUE("TpDisp", Rodo(c).Get_ValePed().Get_Disp().Get_Item(0), Get_TpDisp()),
  VALUE("XEmp",   Rodo(c).Get_ValePed().Get_Disp().Get_Item(0), Get_XEmp()),
  VALUE("DVig",   Rodo(c).Get_ValePed().Get_Disp().Get_Item(0), Get_DVig()),
  VALUE("NDisp",  Rodo(c).Get_ValePed().Get_Disp().Get_Item(0), Get_NDisp()),
  VALUE("NCompC", Rodo(c).Get_ValePed().Get_Disp().Get_Item(0), Get_NCompC()),
};

// TpProp and UF are set here from the vehicle and again in kVehicleOwner from its owner.
// kVehicleOwner comes later in kStep, so the owner's values are set last.
constexpr Setting kVehicle[] = {
  VALUE("CInt",    Veic0(c), Get_CInt()),
  VALUE("RENAVAM", Veic0(c), Get_RENAVAM()),
  VALUE("Placa",   Veic0(c), Get_Placa()),
  VALUE("Tara",    Veic0(c), Get_Tara()),
  VALUE("CapKG",   Veic0(c), Get_CapKG()),
  VALUE("CapM3",   Veic0(c), Get_CapM3()),
  VALUE("TpProp",  Veic0(c), Get_TpProp()),
  VALUE("TpVeic",  Veic0(c), Get_TpVeic()),
  VALUE("TpRod",   Veic0(c), Get_TpRod()),
  VALUE("TpCar",   Veic0(c), Get_TpCar()),
  VALUE("UF",      Veic0(c), Get_UF()),
};

// The first road seal only. NLacre is also set by kWaterSeal, kDeclarationWagonSeal and
// kWagonSeal, all later in kStep, so with several seal groups present the last of them is set
// last.
constexpr Setting kRoadSeal[] = {
  VALUE("NLacre", Rodo(c).Get_LacRodo().Get_Item(0), Get_NLacre()),
};

// CPF and CNPJ are separate names here, set side by side. CPF and XNome also appear in kDriver,
// which follows, so with both a vehicle and a driver present the driver's values come after the
// owner's.
constexpr Setting kVehicleOwner[] = {
  VALUE("CPF",    Veic0(c).Get_Prop(), Get_CPF()),
  VALUE("CNPJ",   Veic0(c).Get_Prop(), Get_CNPJ()),
  VALUE("RNTRC",  Veic0(c).Get_Prop(), Get_RNTRC()),
  VALUE("XNome",  Veic0(c).Get_Prop(), Get_XNome()),
  VALUE("IE",     Veic0(c).Get_Prop(), Get_IE()),
  VALUE("UF",     Veic0(c).Get_Prop(), Get_UF()),
  VALUE("TpProp", Veic0(c).Get_Prop(), Get_TpProp()),
};

// xNome is the same parameter as XNome: names are compared without case.
constexpr Setting kDriver[] = {
  VALUE("xNome", Rodo(c).Get_Moto().Get_Item(0), Get_XNome()),
  VALUE("CPF",   Rodo(c).Get_Moto().Get_Item(0), Get_CPF()),
};

// There is no WHEN, because Aereo and its Tarifa are single groups. DPrev and VTar are set again
// by later blocks: the container blocks and kPipeline.
constexpr Setting kAir[] = {
  VALUE("NMinu",   Norm(c).Get_Aereo(),              Get_NMinu()),
  VALUE("NOCA",    Norm(c).Get_Aereo(),              Get_NOCA()),
  VALUE("DPrev",   Norm(c).Get_Aereo(),              Get_DPrev()),
  VALUE("XLAgEmi", Norm(c).Get_Aereo(),              Get_XLAgEmi()),
  VALUE("CIATA",   Norm(c).Get_Aereo(),              Get_CIATA()),
  VALUE("Trecho",  Norm(c).Get_Aereo().Get_Tarifa(), Get_Trecho()),
  VALUE("CL",      Norm(c).Get_Aereo().Get_Tarifa(), Get_CL()),
  VALUE("CTar",    Norm(c).Get_Aereo().Get_Tarifa(), Get_CTar()),
  VALUE("VTar",    Norm(c).Get_Aereo().Get_Tarifa(), Get_VTar()),
};

// Aquav is read as one group with no condition. Its seals form a list and are read separately in
// kWaterSeal.
constexpr Setting kWater[] = {
  VALUE("VPrest",   Norm(c).Get_Aquav(), Get_VPrest()),
  VALUE("VAFRMM",   Norm(c).Get_Aquav(), Get_VAFRMM()),
  VALUE("NBooking", Norm(c).Get_Aquav(), Get_NBooking()),
  VALUE("NCtrl",    Norm(c).Get_Aquav(), Get_NCtrl()),
  VALUE("XNavio",   Norm(c).Get_Aquav(), Get_XNavio()),
  VALUE("NViag",    Norm(c).Get_Aquav(), Get_NViag()),
  VALUE("Direc",    Norm(c).Get_Aquav(), Get_Direc()),
  VALUE("PrtEmb",   Norm(c).Get_Aquav(), Get_PrtEmb()),
  VALUE("PrtTrans", Norm(c).Get_Aquav(), Get_PrtTrans()),
  VALUE("PrtDest",  Norm(c).Get_Aquav(), Get_PrtDest()),
  VALUE("TpNav",    Norm(c).Get_Aquav(), Get_TpNav()),
  VALUE("Irin",     Norm(c).Get_Aquav(), Get_Irin()),
};

// The first seal of the water group, guarded by Has on the Lacre list.
constexpr Setting kWaterSeal[] = {
  VALUE("NLacre", Norm(c).Get_Aquav().Get_Lacre().Get_Item(0), Get_NLacre()),
};

// The substitute railway's CNPJ, IE, XNome, CEP and UF come after the
// earlier settings of those names.
constexpr Setting kRail[] = {
  VALUE("TpTraf",  Ferrov(c),                                 Get_TpTraf()),
  VALUE("Fluxo",   Ferrov(c),                                 Get_Fluxo()),
  VALUE("IdTrem",  Ferrov(c),                                 Get_IdTrem()),
  VALUE("VFrete",  Ferrov(c),                                 Get_VFrete()),
  VALUE("CNPJ",    Ferrov(c).Get_FerroSub(),                  Get_CNPJ()),
  VALUE("CInt",    Ferrov(c).Get_FerroSub(),                  Get_CInt()),
  VALUE("IE",      Ferrov(c).Get_FerroSub(),                  Get_IE()),
  VALUE("XNome",   Ferrov(c).Get_FerroSub(),                  Get_XNome()),
  VALUE("XLgr",    Ferrov(c).Get_FerroSub().Get_EnderFerro(), Get_XLgr()),
  VALUE("Nro",     Ferrov(c).Get_FerroSub().Get_EnderFerro(), Get_Nro()),
  VALUE("XCpl",    Ferrov(c).Get_FerroSub().Get_EnderFerro(), Get_XCpl()),
  VALUE("XBairro", Ferrov(c).Get_FerroSub().Get_EnderFerro(), Get_XBairro()),
  VALUE("CMun",    Ferrov(c).Get_FerroSub().Get_EnderFerro(), Get_CMun()),
  VALUE("XMun",    Ferrov(c).Get_FerroSub().Get_EnderFerro(), Get_XMun()),
  VALUE("CEP",     Ferrov(c).Get_FerroSub().Get_EnderFerro(), Get_CEP()),
  VALUE("UF",      Ferrov(c).Get_FerroSub().Get_EnderFerro(), Get_UF()),
};

// Rows of the first declaration. Every name has the _DCL suffix, so VFrete_DCL and IdTrem_DCL stay
// apart from kRail's VFrete and IdTrem.
constexpr Setting kDeclaration[] = {
  VALUE("Serie_DCL",   DCL0(c), Get_Serie()),
  VALUE("NDCL_DCL",    DCL0(c), Get_NDCL()),
  VALUE("DEmi_DCL",    DCL0(c), Get_DEmi()),
  VALUE("QVag_DCL",    DCL0(c), Get_QVag()),
  VALUE("PCalc_DCL",   DCL0(c), Get_PCalc()),
  VALUE("VTar_DCL",    DCL0(c), Get_VTar()),
  VALUE("VFrete_DCL",  DCL0(c), Get_VFrete()),
  VALUE("VSAcess_DCL", DCL0(c), Get_VSAcess()),
  VALUE("VTServ_DCL",  DCL0(c), Get_VTServ()),
  VALUE("IdTrem_DCL",  DCL0(c), Get_IdTrem()),
};

// The first wagon of the first declaration. The same five names are in kWagon, later in kStep, so
// with both wagon lists present the kWagon values are set last.
constexpr Setting kDeclarationWagon[] = {
  VALUE("NVag",   DetVagDCL0(c), Get_NVag()),
  VALUE("Cap",    DetVagDCL0(c), Get_Cap()),
  VALUE("TpVag",  DetVagDCL0(c), Get_TpVag()),
  VALUE("PesoR",  DetVagDCL0(c), Get_PesoR()),
  VALUE("PesoBC", DetVagDCL0(c), Get_PesoBC()),
};

// The first seal of that wagon. It is set only when HasDeclarationWagon holds and Has reports
// LacDetVagDCL.
constexpr Setting kDeclarationWagonSeal[] = {
  VALUE("NLacre", DetVagDCL0(c).Get_LacDetVagDCL().Get_Item(0), Get_NLacre()),
};

// The first container of that wagon. Its DPrev also appears in kAir and kWagonContainer.
constexpr Setting kDeclarationWagonContainer[] = {
  VALUE("NCont", DetVagDCL0(c).Get_ContDCL().Get_Item(0), Get_NCont()),
  VALUE("DPrev", DetVagDCL0(c).Get_ContDCL().Get_Item(0), Get_DPrev()),
};

// Rows of the first wagon outside the declarations, guarded by Has on Ferrov's DetVag list.
constexpr Setting kWagon[] = {
  VALUE("NVag",   DetVag0(c), Get_NVag()),
  VALUE("Cap",    DetVag0(c), Get_Cap()),
  VALUE("TpVag",  DetVag0(c), Get_TpVag()),
  VALUE("PesoR",  DetVag0(c), Get_PesoR()),
  VALUE("PesoBC", DetVag0(c), Get_PesoBC()),
};

// The first seal of the plain wagon. The outer DetVag list is tested before DetVag0 is called.
constexpr Setting kWagonSeal[] = {
  VALUE("NLacre", DetVag0(c).Get_LacDetVag().Get_Item(0), Get_NLacre()),
};

// The first container of the plain wagon. NCont and DPrev here come after the declaration wagon's.
constexpr Setting kWagonContainer[] = {
  VALUE("NCont", DetVag0(c).Get_ContVag().Get_Item(0), Get_NCont()),
  VALUE("DPrev", DetVag0(c).Get_ContVag().Get_Item(0), Get_DPrev()),
};

// A single value from Duto. VTar was already set by kAir earlier in kStep.
constexpr Setting kPipeline[] = {
  VALUE("VTar", Norm(c).Get_Duto(), Get_VTar()),
};

// Only the first entry of the Peri list is read.
constexpr Setting kDangerousGoods[] = {
  VALUE("Clas",         Norm(c).Get_Peri().Get_Item(0), Get_Clas()),
  VALUE("NONU",         Norm(c).Get_Peri().Get_Item(0), Get_NONU()),
  VALUE("Emb",          Norm(c).Get_Peri().Get_Item(0), Get_Emb()),
  VALUE("XNomeAE",      Norm(c).Get_Peri().Get_Item(0), Get_XNomeAE()),
  VALUE("QQuantLimite", Norm(c).Get_Peri().Get_Item(0), Get_QQuantLimite()),
};

// Only the first new vehicle is read. Its VFrete is set after kRail's VFrete in kStep.
constexpr Setting kNewVehicle[] = {
  VALUE("Chassi", Norm(c).Get_VeicNovos().Get_Item(0), Get_Chassi()),
  VALUE("CCor",   Norm(c).Get_VeicNovos().Get_Item(0), Get_CCor()),
  VALUE("XCor",   Norm(c).Get_VeicNovos().Get_Item(0), Get_XCor()),
  VALUE("CMod",   Norm(c).Get_VeicNovos().Get_Item(0), Get_CMod()),
  VALUE("VUnit",  Norm(c).Get_VeicNovos().Get_Item(0), Get_VUnit()),
  VALUE("VFrete", Norm(c).Get_VeicNovos().Get_Item(0), Get_VFrete()),
};

// && stops at the first false operand, so DCL0(c) is evaluated only after Has(Ferrov(c).Get_DCL())
// is true. Item 0 is never taken from a declaration list that Has rejects.
bool HasDeclarationWagon(const TXMLInfCte& c) { return Has(Ferrov(c).Get_DCL()) && Has(DCL0(c).Get_DetVagDCL()); }

// Blocks are set in this order, so where names repeat, the later block's value comes last.
// Conditions that call DetVagDCL0 or DetVag0 test the outer list before the inner one, relying on
// && to short-circuit. kDriver needs a vehicle as well as a driver: a Moto list with no Veic list
// sets no driver names.
constexpr Block kStep[] = {
  {kRoad},
  {kTollDevice,                 WHEN(Has(Rodo(c).Get_ValePed().Get_Disp()))},
  {kVehicle,                    WHEN(Has(Rodo(c).Get_Veic()))},
  {kRoadSeal,                   WHEN(Has(Rodo(c).Get_LacRodo()))},
  {kVehicleOwner,               WHEN(Has(Rodo(c).Get_Veic()))},
  {kDriver,                     WHEN(Has(Rodo(c).Get_Veic()) && Has(Rodo(c).Get_Moto()))},
  {kAir},
  {kWater},
  {kWaterSeal,                  WHEN(Has(Norm(c).Get_Aquav().Get_Lacre()))},
  {kRail},
  {kDeclaration,                WHEN(Has(Ferrov(c).Get_DCL()))},
  {kDeclarationWagon,           WHEN(HasDeclarationWagon(c))},
  {kDeclarationWagonSeal,       WHEN(HasDeclarationWagon(c) && Has(DetVagDCL0(c).Get_LacDetVagDCL()))},
  {kDeclarationWagonContainer,  WHEN(HasDeclarationWagon(c) && Has(DetVagDCL0(c).Get_ContDCL()))},
  {kWagon,                      WHEN(Has(Ferrov(c).Get_DetVag()))},
  {kWagonSeal,                  WHEN(Has(Ferrov(c).Get_DetVag()) && Has(DetVag0(c).Get_LacDetVag()))},
  {kWagonContainer,             WHEN(Has(Ferrov(c).Get_DetVag()) && Has(DetVag0(c).Get_ContVag()))},
  {kPipeline},
  {kDangerousGoods,             WHEN(Has(Norm(c).Get_Peri()))},
  {kNewVehicle,                 WHEN(Has(Norm(c).Get_VeicNovos()))},
};

}  // namespace

// Returns kStep, the namespace-scope table above.
Step ModalsStep() { return kStep; }

}  // namespace dacte

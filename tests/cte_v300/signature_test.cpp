// The XML-signature family inside CTe: its elements bind below the root in
// the CT-e namespace, and a signer's Signature in the XML-signature
// namespace is not the one the root's getter reaches.
#include "tests/cte_v300/binding_cases.h"

namespace cte_v300_test {
namespace {

// The macro is a directory prefix joined directly to file names, so it must end with a path
// separator.
const std::string kFixtures = CTE_V300_FIXTURES;

TEST(CteV300Signature, FamilyBindsBelowCTeInTheCteNamespace) {
  RunCases({
      {"a whole signature, built in schema order",
       [](const IXMLTCTe& c) {
         // The Id gives the Reference URI #CTe1 its target. infCte shows before Signature because
         // it was reached first.
         c.Get_InfCte().Set_Id("CTe1");
         auto sig = c.Get_Signature();
         auto info = sig.Get_SignedInfo();
         info.Get_CanonicalizationMethod().Set_Algorithm("c14n");
         info.Get_SignatureMethod().Set_Algorithm("rsa-sha1");
         auto ref = info.Get_Reference();
         ref.Set_URI("#CTe1");
         ref.Get_Transforms().Add().Set_Algorithm("enveloped");
         // Add on a Transform appends an XPath child holding the text, and Get_XPath(0) reads it
         // back.
         ref.Get_Transforms().Add().Add("/a");
         ref.Get_DigestMethod().Set_Algorithm("sha1");
         ref.Set_DigestValue("ZGlnZXN0");
         sig.Get_SignatureValue().SetNodeText("c2lnbmF0dXJl");
         sig.Get_KeyInfo().Get_X509Data().Set_X509Certificate("Y2VydA==");
         EXPECT_EQ(ref.Get_Transforms().Get_Transform(1).Get_XPath(0), "/a");
         return c;
       },
       "CTe(infCte[Id=CTe1] Signature(SignedInfo(CanonicalizationMethod[Algorithm=c14n] "
       "SignatureMethod[Algorithm=rsa-sha1] Reference[URI=#CTe1](Transforms(Transform[Algorithm=enveloped] "
       "Transform(XPath=/a)) DigestMethod[Algorithm=sha1] DigestValue=ZGlnZXN0)) SignatureValue=c2lnbmF0dXJl "
       "KeyInfo(X509Data(X509Certificate=Y2VydA==))))"},
      {"infCTeSupl written after a Signature reached first lands after it",
       [](const IXMLTCTe& c) {
         // Signature is created first, so infCTeSupl written afterwards follows it under CTe.
         c.Get_Signature().Get_SignedInfo();
         c.Get_InfCTeSupl().Set_QrCodCTe("qr");
         return c;
       },
       "CTe(Signature(SignedInfo) infCTeSupl(qrCodCTe=qr))"},
  });
}

TEST(CteV300Signature, BuiltSignatureDeclaresNoNamespaceOfItsOwn) {
  IXMLTCTe cte = cte_v300::NewCTe();
  // The saved bytes show Signature and its children with no xmlns of their own: they sit in the
  // root's default CT-e namespace.
  cte.Get_Signature().Get_SignedInfo().Get_Reference().Set_DigestValue("ZGlnZXN0");
  EXPECT_EQ(cte.OwnerDocument().SaveToXML(),
            "<?xml version=\"1.0\"?>\n<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><Signature><SignedInfo>"
            "<Reference><DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo></Signature></CTe>\n");
}

TEST(CteV300Signature, SignersSignatureIsNotReachedAndAnEmptyOneIsAppended) {
  IXMLTCTe cte = cte_v300::LoadCTe(kFixtures + "cte_v300_signed.xml");
  // The getter matches only a Signature in the CT-e namespace. It passes over the signer's one and
  // appends a new empty element as the last child of CTe.
  auto sig = cte.Get_Signature();
  // Reading URI creates SignedInfo and Reference and leaves an empty URI attribute, as the final
  // picture shows.
  EXPECT_EQ(sig.Get_SignedInfo().Get_Reference().Get_URI(), "");
  xmlNodePtr last = xmlLastElementChild(cte.DOMNode());
  EXPECT_EQ(sig.DOMNode(), last);
  xmlNodePtr signers = xmlPreviousElementSibling(last);
  ASSERT_NE(signers, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(signers->name), "Signature");
  EXPECT_STREQ(reinterpret_cast<const char*>(signers->ns->href), "http://www.w3.org/2000/09/xmldsig#");
  EXPECT_EQ(Shape(sig), "Signature(SignedInfo(Reference[URI=]))");
}

}  // namespace
}  // namespace cte_v300_test

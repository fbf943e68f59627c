// The vocabulary of a binding unit. Include it after the unit's other
// includes, write the unit's classes with it, and include binding_end.h at
// the end of the header so these short names never leak into other code.
//
// A unit reads like its schema, one line per member, in member order:
//
//   DECLARE(Ide) DECLARE(Toma3) DECLARE(Pass) DECLARE_LIST(Pass)
//
//   CLASS(Ide)                          // class TXMLIde, alias IXMLIde
//     ATTR (Versao, "versao")           // Get_Versao / Set_Versao
//     LEAF (CUF,    "cUF")              // Get_CUF / Set_CUF
//     CHILD(Toma3,  "toma3", Toma3)     // Get_Toma3 -> TXMLToma3
//     LIST (Pass,   "pass",  Pass)      // Get_Pass  -> TXMLPassList
//   END_CLASS
//
//   COLLECTION(TransformsType, "Transform")   // the element is its own list
//     ITEMS(Transform, TransformType)   // Get_Transform(i), Add(), Insert(i)
//   END_CLASS
//   TEXT_COLLECTION(TransformType, "XPath")   // items are texts, any namespace
//     ATTR(Algorithm, "Algorithm")
//     TEXT_ITEMS(XPath)                 // Get_XPath(i), Add(t), Insert(i, t)
//   END_CLASS
//
// A unit whose documents hold a Signature includes the XML-signature family,
// "common/xml/signature_family.inc", once inside its namespace (see there).
//
// The first argument is the accessor suffix (the element name with its first
// letter in upper case, or whatever a deviation names); class arguments are
// names without the TXML prefix. Getters of children and lists are templates
// only so that a holder may come before its child classes, as in the schema.
#include <string>
#include <string_view>

#include "common/xml/node.h"

#define DECLARE(Name)  \
  class TXML##Name;    \
  using IXML##Name = TXML##Name;

#define DECLARE_LIST(Name)                                   \
  using TXML##Name##List = ::xmlb::TXMLList<TXML##Name>;     \
  using IXML##Name##List = TXML##Name##List;

#define CLASS(Name)                                                    \
  class TXML##Name : public ::xmlb::TXMLNode {                         \
   public:                                                             \
    TXML##Name() = default;                                            \
    explicit TXML##Name(::xmlb::TXMLNode n) : ::xmlb::TXMLNode(std::move(n)) {}

#define COLLECTION_(Name, itemTag, anyNs)                               \
  class TXML##Name : public ::xmlb::TXMLNodeCollection {               \
   public:                                                             \
    TXML##Name() = default;                                            \
    explicit TXML##Name(::xmlb::TXMLNode n)                            \
        : ::xmlb::TXMLNodeCollection(std::move(n), itemTag, anyNs) {}
#define COLLECTION(Name, itemTag) COLLECTION_(Name, itemTag, false)
#define TEXT_COLLECTION(Name, itemTag) COLLECTION_(Name, itemTag, true)

#define END_CLASS };

#define ATTR(Name, attr)                                                     \
  std::string Get_##Name() const { return attr_(attr); }                     \
  void Set_##Name(std::string_view Value) const { setAttr_(attr, Value); }

#define LEAF(Name, elem)                                                     \
  std::string Get_##Name() const { return leaf_(elem); }                     \
  void Set_##Name(std::string_view Value) const { setLeaf_(elem, Value); }

#define CHILD(Name, elem, Cls)                                               \
  template <class C_ = TXML##Cls>                                            \
  C_ Get_##Name() const { return child_<C_>(elem); }

#define LIST(Name, elem, Cls)                                                \
  template <class C_ = TXML##Cls>                                            \
  ::xmlb::TXMLList<C_> Get_##Name() const { return ::xmlb::TXMLList<C_>(*this, elem); }

#define ITEMS(Name, Cls)                                                     \
  template <class C_ = TXML##Cls>                                            \
  C_ Get_##Name(int Index) const { return C_(ItemAt(Index)); }               \
  template <class C_ = TXML##Cls>                                            \
  C_ Add() const { return C_(addItem_(-1)); }                                \
  template <class C_ = TXML##Cls>                                            \
  C_ Insert(int Index) const { return C_(addItem_(Index)); }

#define TEXT_ITEMS(Name)                                                     \
  std::string Get_##Name(int Index) const { return ItemAt(Index).NodeText(); } \
  ::xmlb::TXMLNode Add(std::string_view Value) const {                       \
    auto n = addItem_(-1);                                                   \
    n.SetNodeText(Value);                                                    \
    return n;                                                                \
  }                                                                          \
  ::xmlb::TXMLNode Insert(int Index, std::string_view Value) const {         \
    auto n = addItem_(Index);                                                \
    n.SetNodeText(Value);                                                    \
    return n;                                                                \
  }

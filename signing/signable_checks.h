// What a document must not hold for its signature to verify elsewhere. The
// signing canonicalises with libxml2 as the document was parsed: no
// attribute defaults applied, no entities expanded, namespace names written
// as libxml2 stores them. A standard verifier would read some documents
// differently, or find more than one element for the reference, and reject a
// signature we report as made; such documents, and those whose signature
// cannot be made, are refused before a certificate is chosen.
//
// Each refusal is the text a clerk reads in the error box: Portuguese, naming
// what in the file stands in the way and what to do about it.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace polvenir {

// Why the group of the document cannot be signed under the reference "#" +
// id, with the signature placed as the last child of the group's parent; an
// empty text when nothing stands in the way.
std::string WhyNotSignable(xmlDocPtr doc, xmlNodePtr group, const std::string& id);

// Why the group cannot be signed while an element of its local name stands
// in another namespace (or in none while it has one, or the reverse),
// anywhere under `root`: a reader that takes the group by its namespace and
// one that takes it by its name would take different groups. Empty when
// every group of the name stands in the group's namespace.
std::string WhyGroupsInTwoNamespaces(xmlNodePtr root, xmlNodePtr group);

// Why the group cannot be signed for want of an Id of its own, when an Id
// elsewhere (on idHolder, the element that carries it or is named so) would
// make the signature point at another element; and when its Id is empty.
std::string WhyGroupHasNoId(xmlNodePtr group, xmlNodePtr idHolder);
std::string WhyIdIsEmpty(xmlNodePtr group);

// Why the document holds none of the signed groups without a prefix while
// its element `group` is one with a prefix ("cte:infCte"): the authorities
// refuse prefixes too.
std::string WhyGroupIsPrefixed(xmlNodePtr group);

// Why the document cannot be canonicalised, once libxml2's canonicaliser has
// refused it.
std::string WhyNotCanonical(xmlDocPtr doc);

}  // namespace polvenir

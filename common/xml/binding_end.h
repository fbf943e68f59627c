// Ends a binding unit's header: see binding_begin.h.
#undef DECLARE
#undef DECLARE_LIST
#undef CLASS
#undef COLLECTION_
#undef COLLECTION
#undef TEXT_COLLECTION
#undef END_CLASS
#undef ATTR
#undef LEAF
#undef CHILD
#undef LIST
#undef ITEMS
#undef TEXT_ITEMS

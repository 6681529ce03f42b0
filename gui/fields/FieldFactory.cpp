#include "gui/fields/FieldFactory.h"

#include <utility>


namespace {

#ifdef OSTRA_TEST_HOOKS
FieldFactory& testFactory() {
    static FieldFactory factory;
    return factory;
}
#endif

}  // namespace

DialogField* createField(MainFrame* frame, DialogFieldDesc desc, int32_t x, int32_t& y, int32_t& nextId, int32_t index,
                         bool show) {
#ifdef OSTRA_TEST_HOOKS
    if (testFactory()) return testFactory()(frame, desc, x, y, nextId, index, show);
#endif
    static_cast<void>(frame);
    static_cast<void>(desc);
    static_cast<void>(x);
    static_cast<void>(y);
    static_cast<void>(nextId);
    static_cast<void>(index);
    static_cast<void>(show);
    return nullptr;
}

#ifdef OSTRA_TEST_HOOKS
FieldFactory replaceFieldFactory(FieldFactory factory) {
    FieldFactory replaced = std::move(testFactory());
    testFactory() = std::move(factory);
    return replaced;
}
#endif

// Feeds arbitrary bytes as a ".reg" file to the model and the importer, and
// checks what must hold for any file: reading never fails other than with a
// clear code, and a model that was read writes text that reads back to the
// same keys and values.
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "services/RegTransfer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool SameModel(const qs::TRegFile& a, const qs::TRegFile& b) {
    if (a.Keys().size() != b.Keys().size())
        return false;
    for (size_t i = 0; i < a.Keys().size(); ++i) {
        const auto& ka = a.Keys()[i];
        const auto& kb = b.Keys()[i];
        if (ka.path != kb.path || ka.values.size() != kb.values.size())
            return false;
        for (size_t j = 0; j < ka.values.size(); ++j)
            if (ka.values[j].name != kb.values[j].name || ka.values[j].data != kb.values[j].data ||
                ka.values[j].deleted != kb.values[j].deleted)
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qs::TRegFile model;
    std::string error;
    const unsigned rc = model.LoadFromText(bytes, &error);
    Check(rc == qs::ERROR_SUCCESS || (rc == qs::ERROR_BAD_FORMAT && !error.empty()));

    qs::Registry registry;
    const unsigned imported = qs::ImportRegText(bytes, registry, {}, false, &error);
    Check(imported != qs::ERROR_BAD_FORMAT || rc == qs::ERROR_BAD_FORMAT);
    if (rc != qs::ERROR_SUCCESS)
        return 0;
    model.Apply(registry);

    // Keys deleted and written again are written as plain keys, so only
    // models without such keys must come back unchanged.
    for (const auto& key : model.Keys())
        if (key.deleted && key.written)
            return 0;
    const std::string text = model.SaveToText();
    qs::TRegFile again;
    Check(again.LoadFromText(qs::RegTextFileBytes(text, model.format), &error) == qs::ERROR_SUCCESS);
    Check(SameModel(model, again));
    return 0;
}

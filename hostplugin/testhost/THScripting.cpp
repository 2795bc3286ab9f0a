#include "hostplugin/testhost/THScripting.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr PIOSErr kMissing = -1715;  // no such key, or a value of another type

THHost *host() { return THHost::current(); }
THDescriptor *desc(PIActionDescriptor d) { return reinterpret_cast<THDescriptor *>(d); }
THReference *ref(PIActionReference r) { return reinterpret_cast<THReference *>(r); }

PIActionDescriptor newDescriptor(THDescriptor value = {})
{
    if (host())
        ++host()->liveDescriptors;
    return reinterpret_cast<PIActionDescriptor>(new THDescriptor(std::move(value)));
}
PIActionReference newReference(THReference value = {})
{
    if (host())
        ++host()->liveReferences;
    return reinterpret_cast<PIActionReference>(new THReference(std::move(value)));
}

std::u16string fromUTF8(const char *text)
{
    std::u16string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p;) {
        uint32_t c = *p++;
        if (c >= 0xE0 && p[0] && p[1]) {
            c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xC0 && p[0]) {
            c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
            p += 1;
        }
        out.push_back(char16_t(c));
    }
    return out;
}
std::string toUTF8(const std::u16string &units)
{
    std::string out;
    for (char16_t u : units) {
        if (u < 0x80) {
            out.push_back(char(u));
        } else if (u < 0x800) {
            out.push_back(char(0xC0 | (u >> 6)));
            out.push_back(char(0x80 | (u & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (u >> 12)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// --- Descriptor suite ------------------------------------------------------------------

// The status a test set for puts under key, else 0.
PIOSErr putFailure(PIType key)
{
    if (!host())
        return 0;
    auto it = host()->script().failPut.find(key);
    return it == host()->script().failPut.end() ? PIOSErr(0) : it->second;
}

void touch(THDescriptor *d, PIType key)
{
    d->erase(key);
    d->order.push_back(key);
}
PIOSErr putValue(PIActionDescriptor d, PIType key, THValue value)
{
    if (const PIOSErr status = putFailure(key))
        return status;
    touch(desc(d), key);
    desc(d)->values[key] = std::move(value);
    return 0;
}
const THValue *value(PIActionDescriptor d, PIType key, PIType type)
{
    auto it = desc(d)->values.find(key);
    return it != desc(d)->values.end() && it->second.type == type ? &it->second : nullptr;
}
// Hands the value of key stored as type to read; kMissing without one.
template <typename Read>
PIOSErr getValue(PIActionDescriptor d, PIType key, PIType type, Read &&read)
{
    const THValue *x = value(d, key, type);
    if (!x)
        return kMissing;
    read(*x);
    return 0;
}

// The kinds of value both a plug-in's puts and the document's answers make.
THValue boolValue(bool flag)
{
    THValue x;
    x.type = PIFourCC("bool");
    x.integer = flag ? 1 : 0;
    return x;
}
THValue enumValue(PIType type, PIType v)
{
    THValue x;
    x.type = PIFourCC("enum");
    x.unit = type;
    x.enumValue = v;
    return x;
}
THValue objectValue(PIType cls, std::shared_ptr<THDescriptor> object)
{
    THValue x;
    x.type = PIFourCC("Objc");
    x.unit = cls;
    x.object = std::move(object);
    return x;
}

PIOSErr dMake(PIActionDescriptor *out)
{
    *out = newDescriptor();
    return 0;
}
PIOSErr dFree(PIActionDescriptor d)
{
    if (!d)
        return kPIErrParam;
    delete desc(d);
    if (host())
        --host()->liveDescriptors;
    return 0;
}
PIOSErr dGetType(PIActionDescriptor d, PIType key, PIType *type)
{
    if (desc(d)->integers.count(key))
        *type = PIFourCC("long");
    else if (desc(d)->strings.count(key))
        *type = PIFourCC("TEXT");
    else if (desc(d)->values.count(key))
        *type = desc(d)->values[key].type;
    else
        return kMissing;
    return 0;
}
PIOSErr dGetKey(PIActionDescriptor d, uint32_t index, PIType *key)
{
    const std::vector<PIType> keys = desc(d)->keys();
    if (index >= keys.size())
        return kMissing;
    *key = keys[index];
    return 0;
}
PIOSErr dHasKey(PIActionDescriptor d, PIType key, uint8_t *has)
{
    *has = desc(d)->has(key) ? 1 : 0;
    return 0;
}
PIOSErr dGetCount(PIActionDescriptor d, uint32_t *count)
{
    *count = uint32_t(desc(d)->keys().size());
    return 0;
}
PIOSErr dClear(PIActionDescriptor d)
{
    *desc(d) = THDescriptor{};
    return 0;
}
PIOSErr dPutInteger(PIActionDescriptor d, PIType key, int32_t v)
{
    if (const PIOSErr status = putFailure(key))
        return status;
    touch(desc(d), key);
    desc(d)->integers[key] = v;
    return 0;
}
PIOSErr dPutFloat(PIActionDescriptor d, PIType key, double v)
{
    THValue x;
    x.type = PIFourCC("doub");
    x.number = v;
    return putValue(d, key, x);
}
PIOSErr dPutUnitFloat(PIActionDescriptor d, PIType key, PIType unit, double v)
{
    THValue x;
    x.type = PIFourCC("UntF");
    x.unit = unit;
    x.number = v;
    return putValue(d, key, x);
}
PIOSErr dPutBoolean(PIActionDescriptor d, PIType key, uint8_t v)
{
    return putValue(d, key, boolValue(v != 0));
}
PIOSErr dPutEnumerated(PIActionDescriptor d, PIType key, PIType type, PIType v)
{
    return putValue(d, key, enumValue(type, v));
}
PIOSErr dPutObject(PIActionDescriptor d, PIType key, PIType cls, PIActionDescriptor v)
{
    if (!v)
        return kPIErrParam;
    return putValue(d, key, objectValue(cls, std::make_shared<THDescriptor>(*desc(v))));
}
PIOSErr dPutList(PIActionDescriptor, PIType, PIActionList) { return kPIErrParam; }
PIOSErr dPutReference(PIActionDescriptor d, PIType key, PIActionReference v)
{
    if (!v)
        return kPIErrParam;
    THValue x;
    x.type = PIFourCC("obj ");
    x.reference = std::make_shared<THReference>(*ref(v));
    return putValue(d, key, x);
}
PIOSErr dPutData(PIActionDescriptor d, PIType key, int32_t length, const void *v)
{
    if (length < 0 || (length > 0 && !v))
        return kPIErrParam;
    THValue x;
    x.type = PIFourCC("tdta");
    x.data.assign(static_cast<const char *>(v), static_cast<const char *>(v) + length);
    return putValue(d, key, x);
}
PIOSErr dPutZString(PIActionDescriptor d, PIType key, PIZString z)
{
    const PIZStringProcs *zs = THZStringProcs();
    size_t length = 0;
    if (!z || zs->LengthAsUnicodeCString(z, &length))
        return kPIErrParam;
    std::u16string units(length, u'\0');
    zs->AsUnicodeCString(z, reinterpret_cast<uint16_t *>(units.data()), length, 0);
    units.resize(length ? length - 1 : 0);
    touch(desc(d), key);
    desc(d)->strings[key] = units;
    return 0;
}
PIOSErr dGetInteger(PIActionDescriptor d, PIType key, int32_t *v)
{
    auto it = desc(d)->integers.find(key);
    if (it == desc(d)->integers.end())
        return kMissing;
    *v = it->second;
    return 0;
}
PIOSErr dGetFloat(PIActionDescriptor d, PIType key, double *v)
{
    const THValue *x = value(d, key, PIFourCC("doub"));
    if (!x)
        x = value(d, key, PIFourCC("UntF"));
    if (!x)
        return kMissing;
    *v = x->number;
    return 0;
}
PIOSErr dGetBoolean(PIActionDescriptor d, PIType key, uint8_t *v)
{
    return getValue(d, key, PIFourCC("bool"), [v](const THValue &x) { *v = uint8_t(x.integer); });
}
PIOSErr dGetEnumerated(PIActionDescriptor d, PIType key, PIType *type, PIType *v)
{
    return getValue(d, key, PIFourCC("enum"), [type, v](const THValue &x) {
        *type = x.unit;
        *v = x.enumValue;
    });
}
PIOSErr dGetObject(PIActionDescriptor d, PIType key, PIType *cls, PIActionDescriptor *v)
{
    return getValue(d, key, PIFourCC("Objc"), [cls, v](const THValue &x) {
        if (cls)
            *cls = x.unit;
        *v = newDescriptor(*x.object);
    });
}
PIOSErr dGetList(PIActionDescriptor, PIType, PIActionList *) { return kMissing; }
PIOSErr dGetReference(PIActionDescriptor d, PIType key, PIActionReference *v)
{
    return getValue(d, key, PIFourCC("obj "), [v](const THValue &x) { *v = newReference(*x.reference); });
}
PIOSErr dGetDataLength(PIActionDescriptor d, PIType key, int32_t *length)
{
    return getValue(d, key, PIFourCC("tdta"), [length](const THValue &x) { *length = int32_t(x.data.size()); });
}
PIOSErr dGetData(PIActionDescriptor d, PIType key, void *v)
{
    return getValue(d, key, PIFourCC("tdta"), [v](const THValue &x) {
        if (!x.data.empty())
            std::memcpy(v, x.data.data(), x.data.size());
    });
}
PIOSErr dGetZString(PIActionDescriptor d, PIType key, PIZString *out)
{
    auto it = desc(d)->strings.find(key);
    if (it == desc(d)->strings.end())
        return kMissing;
    return PIOSErr(THZStringProcs()->MakeFromUnicode(reinterpret_cast<const uint16_t *>(it->second.data()),
                                                     it->second.size(), out));
}
PIOSErr dPutLargeInteger(PIActionDescriptor d, PIType key, int64_t v)
{
    THValue x;
    x.type = PIFourCC("comp");
    x.integer = v;
    return putValue(d, key, x);
}
PIOSErr dGetLargeInteger(PIActionDescriptor d, PIType key, int64_t *v)
{
    return getValue(d, key, PIFourCC("comp"), [v](const THValue &x) { *v = x.integer; });
}
PIOSErr dPutString(PIActionDescriptor d, PIType key, const char *v)
{
    if (!v)
        return kPIErrParam;
    touch(desc(d), key);
    desc(d)->strings[key] = fromUTF8(v);
    return 0;
}
// Copies at most maxLength bytes, the NUL included (a longer text is cut).
PIOSErr dGetString(PIActionDescriptor d, PIType key, char *v, int32_t maxLength)
{
    auto it = desc(d)->strings.find(key);
    if (it == desc(d)->strings.end())
        return kMissing;
    if (maxLength <= 0)
        return kPIErrParam;
    const std::string text = toUTF8(it->second);
    const size_t n = std::min(text.size(), size_t(maxLength - 1));
    std::memcpy(v, text.data(), n);
    v[n] = 0;
    return 0;
}
PIOSErr dPutClass(PIActionDescriptor d, PIType key, PIType cls)
{
    THValue x;
    x.type = PIFourCC("type");
    x.unit = cls;
    return putValue(d, key, x);
}
PIOSErr dGetClass(PIActionDescriptor d, PIType key, PIType *cls)
{
    return getValue(d, key, PIFourCC("type"), [cls](const THValue &x) { *cls = x.unit; });
}

// --- Reference suite ---------------------------------------------------------------------

PIOSErr rMake(PIActionReference *out)
{
    *out = newReference();
    return 0;
}
PIOSErr rFree(PIActionReference r)
{
    if (!r)
        return kPIErrParam;
    delete ref(r);
    if (host())
        --host()->liveReferences;
    return 0;
}
PIOSErr rGetForm(PIActionReference r, PIType *form)
{
    if (ref(r)->forms.empty())
        return kMissing;
    *form = ref(r)->forms.front().kind;
    return 0;
}
PIOSErr rGetDesiredClass(PIActionReference r, PIType *cls)
{
    if (ref(r)->forms.empty())
        return kMissing;
    *cls = ref(r)->forms.front().desiredClass;
    return 0;
}
PIOSErr rPutName(PIActionReference r, PIType cls, const char *name)
{
    if (!name)
        return kPIErrParam;
    ref(r)->forms.push_back({PIFourCC("name"), cls, 0, 0, name});
    return 0;
}
PIOSErr rPutIndex(PIActionReference r, PIType cls, uint32_t index)
{
    ref(r)->forms.push_back({PIFourCC("indx"), cls, index, 0, {}});
    return 0;
}
PIOSErr rPutIdentifier(PIActionReference r, PIType cls, uint32_t id)
{
    ref(r)->forms.push_back({PIFourCC("Idnt"), cls, id, 0, {}});
    return 0;
}
PIOSErr rPutOffset(PIActionReference r, PIType cls, int32_t offset)
{
    ref(r)->forms.push_back({PIFourCC("rele"), cls, uint32_t(offset), 0, {}});
    return 0;
}
PIOSErr rPutEnumerated(PIActionReference r, PIType cls, PIType type, PIType value)
{
    ref(r)->forms.push_back({PIFourCC("Enmr"), cls, type, value, {}});
    return 0;
}
PIOSErr rPutProperty(PIActionReference r, PIType cls, PIType key)
{
    ref(r)->forms.push_back({PIFourCC("prop"), cls, key, 0, {}});
    return 0;
}
PIOSErr rPutClass(PIActionReference r, PIType cls)
{
    ref(r)->forms.push_back({PIFourCC("Clss"), cls, 0, 0, {}});
    return 0;
}

// --- The document seen through references ---------------------------------------------------------

THLayer *layerByID(uint32_t id)
{
    for (auto &layer : host()->layers())
        if (layer->id == id)
            return layer.get();
    return nullptr;
}

// Whether the bottom layer is a background outside the indexes from 1.
bool backgroundAtZero()
{
    THScriptModel &model = host()->script();
    auto &layers = host()->layers();
    return model.backgroundAtIndexZero && model.backgroundID && !layers.empty() &&
           layers.front()->id == model.backgroundID;
}

// The position in the layer list (bottom first) of a host index, or -1.
int layerPosition(uint32_t index)
{
    const auto &layers = host()->layers();
    const bool zero = backgroundAtZero();
    const size_t position = zero ? index : size_t(index) - 1;
    if ((!zero && index == 0) || position >= layers.size())
        return -1;
    return int(position);
}

// The layer a form names, or null.
THLayer *resolveLayer(const THReference::Form &form)
{
    THScriptModel &model = host()->script();
    if (form.desiredClass != PIFourCC("Lyr "))
        return nullptr;
    if (form.kind == PIFourCC("Enmr") && form.a == PIFourCC("Ordn") && form.b == PIFourCC("Trgt"))
        return host()->target();
    if (form.kind == PIFourCC("prop") && form.a == PIFourCC("Bckg"))
        return model.backgroundID ? layerByID(model.backgroundID) : nullptr;
    if (form.kind == PIFourCC("Idnt"))
        return layerByID(form.a);
    if (form.kind == PIFourCC("indx")) {
        const int position = layerPosition(form.a);
        return position >= 0 ? host()->layers()[size_t(position)].get() : nullptr;
    }
    return nullptr;
}

THLayer *layerUnder(const THDescriptor &d, PIType key)
{
    auto it = d.values.find(key);
    if (it == d.values.end() || !it->second.reference || it->second.reference->forms.empty())
        return nullptr;
    return resolveLayer(it->second.reference->forms.front());
}

PIType modeCode(int16_t mode)
{
    switch (mode) {
    case kPIModeGrayScale:
    case kPIModeGray16:
    case kPIModeGray32: return PIFourCC("Gryc");
    case kPIModeRGBColor:
    case kPIModeRGB48:
    case kPIModeRGB96: return PIFourCC("RGBC");
    case kPIModeCMYKColor:
    case kPIModeCMYK64: return PIFourCC("ECMY");
    case kPIModeLabColor:
    case kPIModeLab48: return PIFourCC("LbCl");
    case kPIModeDuotone:
    case kPIModeDuotone16: return PIFourCC("Dtn ");
    case kPIModeIndexedColor: return PIFourCC("IndC");
    case kPIModeMultichannel:
    case kPIModeDeepMultichannel: return PIFourCC("MltC");
    default: return PIFourCC("BtmM");
    }
}

// The value of property key of the object form names, into out.
PIOSErr answer(PIType key, const THReference::Form &form, THDescriptor &out)
{
    THHost &h = *host();
    THScriptModel &model = h.script();
    const auto put = [&](PIType k, THValue v) {
        out.order.push_back(k);
        out.values[k] = std::move(v);
    };
    const auto putBool = [&](bool flag) { put(key, boolValue(flag)); };
    if (form.desiredClass == PIFourCC("Lyr ")) {
        THLayer *layer = resolveLayer(form);
        if (!layer)
            return kTHNoSuchObject;
        if (key == PIFourCC("LyrI")) {
            out.integers[key] = int32_t(layer->id);
        } else if (key == PIFourCC("Nm  ")) {
            out.strings[key] = layer->name;
        } else if (key == PIFourCC("Bckg")) {
            putBool(layer->id == model.backgroundID);
        } else if (key == PIFourCC("Vsbl")) {
            putBool(!model.hidden.count(layer->id));
        } else if (key == model.typeID("layerSection")) {
            auto it = model.sections.find(layer->id);
            put(key, enumValue(model.typeID("layerSectionType"),
                               model.typeID(it == model.sections.end() ? "layerSectionContent" : it->second)));
        } else if (key == model.typeID("smartObject")) {
            if (model.smartObject == THScriptModel::SmartObject::Object) {
                put(key, objectValue(key, std::make_shared<THDescriptor>()));
            } else if (model.smartObject == THScriptModel::SmartObject::NotObject) {
                out.integers[key] = 0;
            }
        } else {
            return kTHNoSuchObject;
        }
        return 0;
    }
    if (form.desiredClass == PIFourCC("Dcmn")) {
        if (key == PIFourCC("NmbL")) {
            out.integers[key] = int32_t(h.layers().size()) - (backgroundAtZero() ? 1 : 0);
        } else if (key == PIFourCC("Md  ")) {
            put(key, enumValue(PIFourCC("Md  "), model.modeOverride ? model.modeOverride : modeCode(h.mode())));
        } else if (key == PIFourCC("Dpth")) {
            out.integers[key] = model.depthOverride ? model.depthOverride : h.depth();
        } else {
            return kTHNoSuchObject;
        }
        return 0;
    }
    if (form.desiredClass == PIFourCC("capp")) {
        if (key == PIFourCC("HstN")) {
            out.strings[key] = model.hostName;
        } else if (key == model.typeID("hostVersion") && model.answersVersion) {
            auto version = std::make_shared<THDescriptor>();
            version->integers[PIFourCC("VrsM")] = 27;
            version->integers[PIFourCC("VrsN")] = 1;
            version->integers[PIFourCC("VrsF")] = 0;
            put(key, objectValue(key, version));
        } else {
            return kTHNoSuchObject;
        }
        return 0;
    }
    return kTHNoSuchObject;
}

PIOSErr cGet(PIActionDescriptor *result, PIActionReference r)
{
    if (!host() || !r || !result)
        return kPIErrParam;
    const auto &forms = ref(r)->forms;
    if (forms.size() < 2 || forms[0].kind != PIFourCC("prop") || forms[0].desiredClass != PIFourCC("Prpr"))
        return kTHNoSuchObject;
    const PIType key = forms[0].a;
    auto fail = host()->script().failGet.find(key);
    if (fail != host()->script().failGet.end())
        return fail->second;
    THDescriptor out;
    if (const PIOSErr status = answer(key, forms[1], out))
        return status;
    *result = newDescriptor(std::move(out));
    return 0;
}

// --- Events ------------------------------------------------------------------------------------------

std::unique_ptr<THChannel> copyChannel(const THChannel *channel)
{
    if (!channel)
        return nullptr;
    auto copy = std::make_unique<THChannel>(channel->bounds, channel->depth, channel->desc.channelType, channel->name);
    copy->pixels = channel->pixels;
    return copy;
}

PIOSErr selectEvent(const THDescriptor &d)
{
    THScriptModel &model = host()->script();
    auto it = d.values.find(PIFourCC("null"));
    if (it == d.values.end() || !it->second.reference || it->second.reference->forms.empty())
        return kPIErrParam;
    const THReference::Form &form = it->second.reference->forms.front();
    if (form.desiredClass == PIFourCC("HstS")) {
        if (form.kind == PIFourCC("Enmr") && form.b == PIFourCC("Lst ")) {
            ++model.lastStateSelections;
            return 0;
        }
        return kTHNoSuchObject;
    }
    if (form.desiredClass == PIFourCC("Chnl")) {
        if (!host()->target() || !host()->target()->mask)
            return kTHNoSuchObject;
        model.maskSelected = true;
        return 0;
    }
    THLayer *layer = resolveLayer(form);
    if (!layer)
        return kTHNoSuchObject;
    model.maskSelected = false;
    if (d.has(model.typeID("selectionModifier"))) {
        if (std::find(model.selected.begin(), model.selected.end(), layer->id) == model.selected.end())
            model.selected.push_back(layer->id);
        return 0;
    }
    model.selected = {layer->id};
    host()->setTarget(layer);
    return 0;
}

PIOSErr moveEvent(const THDescriptor &d)
{
    THLayer *layer = layerUnder(d, PIFourCC("null"));
    auto to = d.values.find(PIFourCC("T   "));
    if (!layer || to == d.values.end() || !to->second.reference || to->second.reference->forms.empty())
        return kTHNoSuchObject;
    const THReference::Form &form = to->second.reference->forms.front();
    auto &layers = host()->layers();
    // Index 0 without a background moves to the bottom.
    const int position = form.kind != PIFourCC("indx")        ? -1
                         : form.a == 0 && !backgroundAtZero() ? 0
                                                              : layerPosition(form.a);
    if (position < 0)
        return kTHNoSuchObject;
    auto from = std::find_if(layers.begin(), layers.end(), [&](const auto &l) { return l.get() == layer; });
    std::unique_ptr<THLayer> moving = std::move(*from);
    layers.erase(from);
    layers.insert(layers.begin() + position, std::move(moving));
    return 0;
}

uint32_t nextLayerID()
{
    uint32_t id = 0;
    for (const auto &l : host()->layers())
        id = std::max(id, l->id);
    return id + 1;
}

std::unique_ptr<THLayer> copyLayer(const THLayer &layer, uint32_t id, const std::u16string &name)
{
    auto copy = std::make_unique<THLayer>();
    copy->id = id;
    copy->name = name;
    for (const auto &c : layer.color)
        copy->color.push_back(copyChannel(c.get()));
    copy->transparency = copyChannel(layer.transparency.get());
    copy->mask = copyChannel(layer.mask.get());
    return copy;
}

// Duplicating the target duplicates every selected layer: each copy lands
// right above its original, the copies are selected, the top one the
// target.
PIOSErr duplicateEvent(const THDescriptor &d)
{
    THScriptModel &model = host()->script();
    THLayer *layer = layerUnder(d, PIFourCC("null"));
    if (!layer)
        return kTHNoSuchObject;
    auto &layers = host()->layers();
    std::vector<THLayer *> originals;
    const auto null = d.values.find(PIFourCC("null"));
    const THReference::Form &form = null->second.reference->forms.front();
    const bool target = form.kind == PIFourCC("Enmr") && form.b == PIFourCC("Trgt");
    if (target && model.selected.size() > 1) {
        for (uint32_t id : model.selected)
            if (THLayer *selected = layerByID(id))
                originals.push_back(selected);
    } else {
        originals.push_back(layer);
    }
    auto name = d.strings.find(PIFourCC("Nm  "));
    std::vector<uint32_t> made;
    for (THLayer *original : originals) {
        auto copy = copyLayer(*original, nextLayerID(),
                              name != d.strings.end() ? name->second : original->name + u" copy");
        made.push_back(copy->id);
        auto at = std::find_if(layers.begin(), layers.end(), [&](const auto &l) { return l.get() == original; });
        layers.insert(at + 1, std::move(copy));
    }
    THLayer *top = nullptr;
    for (const auto &l : layers)
        if (std::find(made.begin(), made.end(), l->id) != made.end())
            top = l.get();
    host()->setTarget(top);
    model.selected = made;
    return 0;
}

// "Mrg2": the selected layers become one layer in the place of the top
// one, with its name and pixels and a new identifier; it is the target.
PIOSErr mergeEvent()
{
    THScriptModel &model = host()->script();
    auto &layers = host()->layers();
    if (model.selected.size() < 2)
        return kTHNoSuchObject;
    int topPosition = -1;
    for (uint32_t id : model.selected) {
        auto at = std::find_if(layers.begin(), layers.end(), [&](const auto &l) { return l->id == id; });
        if (at == layers.end())
            return kTHNoSuchObject;
        topPosition = std::max(topPosition, int(at - layers.begin()));
    }
    THLayer &top = *layers[size_t(topPosition)];
    auto merged = copyLayer(top, nextLayerID(), top.name);
    THLayer *made = merged.get();
    layers.insert(layers.begin() + topPosition + 1, std::move(merged));
    for (uint32_t id : model.selected) {
        model.hidden.erase(id);
        if (id == model.backgroundID)
            model.backgroundID = 0;
        std::erase_if(layers, [&](const auto &l) { return l->id == id; });
    }
    model.selected = {made->id};
    host()->setTarget(made);
    return 0;
}

PIOSErr deleteEvent(const THDescriptor &d)
{
    THScriptModel &model = host()->script();
    auto it = d.values.find(PIFourCC("null"));
    if (it == d.values.end() || !it->second.reference || it->second.reference->forms.empty())
        return kPIErrParam;
    const THReference::Form &form = it->second.reference->forms.front();
    if (form.desiredClass == PIFourCC("HstS")) {
        auto s = std::find(model.snapshots.begin(), model.snapshots.end(), fromUTF8(form.name.c_str()));
        if (form.kind != PIFourCC("name") || s == model.snapshots.end())
            return kTHNoSuchObject;
        model.snapshots.erase(s);
        return 0;
    }
    THLayer *layer = resolveLayer(form);
    if (!layer)
        return kTHNoSuchObject;
    auto &layers = host()->layers();
    if (layer->id == model.backgroundID)
        model.backgroundID = 0;
    model.hidden.erase(layer->id);
    std::erase(model.selected, layer->id);
    const bool wasTarget = host()->target() == layer;
    std::erase_if(layers, [&](const auto &l) { return l.get() == layer; });
    if (wasTarget)
        host()->setTarget(layers.empty() ? nullptr : layers.back().get());
    return 0;
}

PIOSErr setEvent(const THDescriptor &d)
{
    THScriptModel &model = host()->script();
    auto it = d.values.find(PIFourCC("null"));
    if (it == d.values.end() || !it->second.reference || it->second.reference->forms.empty())
        return kPIErrParam;
    const THReference::Form &form = it->second.reference->forms.front();
    THLayer *layer = resolveLayer(form);
    if (!layer || form.kind != PIFourCC("prop"))
        return kTHNoSuchObject;
    auto to = d.values.find(PIFourCC("T   "));
    if (to == d.values.end() || !to->second.object)
        return kPIErrParam;
    model.backgroundID = 0;
    auto name = to->second.object->strings.find(PIFourCC("Nm  "));
    if (name != to->second.object->strings.end())
        layer->name = name->second;
    return 0;
}

PIOSErr makeEvent(const THDescriptor &d)
{
    THScriptModel &model = host()->script();
    auto what = d.values.find(PIFourCC("Nw  "));
    auto use = d.values.find(PIFourCC("Usng"));
    if (what != d.values.end() && what->second.unit == PIFourCC("Chnl") && use != d.values.end()
        && use->second.enumValue == PIFourCC("HdAl")) {
        THLayer *target = host()->target();
        if (!target || target->mask)
            return kTHNoSuchObject;
        target->mask = std::make_unique<THChannel>(host()->bounds(), host()->depth(), int16_t(0), u"Mask");
        std::fill(target->mask->pixels.begin(), target->mask->pixels.end(), 0);
        return 0;
    }
    auto null = d.values.find(PIFourCC("null"));
    if (null != d.values.end() && null->second.reference && !null->second.reference->forms.empty()
        && null->second.reference->forms.front().desiredClass == PIFourCC("SnpS")) {
        auto name = d.strings.find(PIFourCC("Nm  "));
        model.snapshots.push_back(name != d.strings.end() ? name->second : u"Snapshot");
        return 0;
    }
    return kPIErrParam;
}

PIOSErr hiddenFilter(PIActionDescriptor played)
{
    THHost &h = *host();
    THScriptModel &model = h.script();
    if (!model.filterEntry)
        return kTHUnknownEvent;
    PIDescriptorParameters parameters{0, 0, 0, played};
    int16_t result = 0;
    int16_t outcome = 0;
    for (int16_t selector : {kPIFilterSelectorPrepare, kPIFilterSelectorStart}) {
        PIFilterRecord *record = h.filterRecord();
        record->descriptorParameters = &parameters;
        model.filterSelectors.push_back(selector);
        model.filterEntry(selector, record, &model.filterData, &result);
        if (result != 0)
            break;
    }
    outcome = result;
    h.finishFilter();
    PIFilterRecord *record = h.filterRecord();
    record->descriptorParameters = &parameters;
    model.filterSelectors.push_back(kPIFilterSelectorFinish);
    model.filterEntry(kPIFilterSelectorFinish, record, &model.filterData, &result);
    return outcome;
}

PIOSErr hiddenSelection(PIActionDescriptor played)
{
    THHost &h = *host();
    THScriptModel &model = h.script();
    if (!model.selectionEntry)
        return kTHUnknownEvent;
    PIDescriptorParameters parameters{0, 0, 0, played};
    PISelectionRecord *record = h.selectionRecord();
    record->descriptorParameters = &parameters;
    int16_t result = 0;
    model.selectionEntry(kPISelectionSelectorExecute, record, &model.selectionData, &result);
    return result;
}

PIOSErr cPlay(PIActionDescriptor *result, PIType event, PIActionDescriptor d, int32_t dialog)
{
    if (!host())
        return kPIErrParam;
    THScriptModel &model = host()->script();
    const THDescriptor copy = d ? *desc(d) : THDescriptor{};
    model.played.push_back({event, copy, dialog});
    auto fail = model.failPlay.find(event);
    if (fail != model.failPlay.end())
        return fail->second;
    PIOSErr status = kTHUnknownEvent;
    if (event == PIFourCC("slct"))
        status = selectEvent(copy);
    else if (event == PIFourCC("Shw ")) {
        THLayer *layer = layerUnder(copy, PIFourCC("null"));
        status = layer ? (model.hidden.erase(layer->id), 0) : kTHNoSuchObject;
    } else if (event == PIFourCC("move"))
        status = moveEvent(copy);
    else if (event == PIFourCC("Dplc"))
        status = duplicateEvent(copy);
    else if (event == PIFourCC("Dlt "))
        status = deleteEvent(copy);
    else if (event == PIFourCC("setd"))
        status = setEvent(copy);
    else if (event == PIFourCC("Mk  "))
        status = makeEvent(copy);
    else if (event == model.typeID("convertToProfile")) {
        auto to = copy.strings.find(PIFourCC("T   "));
        status = to != copy.strings.end() ? (model.profile = toUTF8(to->second), 0) : kPIErrParam;
    } else if (event == model.typeID(model.hiddenFilterID))
        status = hiddenFilter(d);
    else if (event == model.typeID(model.hiddenSelectionID))
        status = hiddenSelection(d);
    else if (event == PIFourCC("Mrg2"))
        status = mergeEvent();
    else if (event == model.typeID(model.smartFilterID)) {
        model.smartFilterRuns.push_back(copy);
        if (result)
            *result = newDescriptor(THDescriptor(copy));
        return 0;
    } else if (model.otherEvent)
        status = model.otherEvent(event, copy);
    if (status == 0 && result)
        *result = newDescriptor();
    return status;
}

PIOSErr cPut(PIActionReference, PIActionDescriptor) { return kTHUnknownEvent; }

PIOSErr cStringToType(const char *stringID, PIType *type)
{
    if (!host() || !stringID || !type)
        return kPIErrParam;
    *type = host()->script().typeID(stringID);
    return 0;
}

PIOSErr cTypeToString(PIType type, char *stringID, uint32_t length)
{
    if (!host() || !stringID || length == 0)
        return kPIErrParam;
    for (const auto &[name, id] : host()->script().typeIDs) {
        if (id == type) {
            std::strncpy(stringID, name.c_str(), length - 1);
            stringID[length - 1] = 0;
            return 0;
        }
    }
    return kMissing;
}

}  // namespace

std::vector<PIType> THDescriptor::keys() const
{
    std::vector<PIType> all;
    for (PIType key : order)
        if (has(key))
            all.push_back(key);
    const auto addMissing = [&](PIType key) {
        if (std::find(all.begin(), all.end(), key) == all.end())
            all.push_back(key);
    };
    for (const auto &entry : integers)
        addMissing(entry.first);
    for (const auto &entry : strings)
        addMissing(entry.first);
    for (const auto &entry : values)
        addMissing(entry.first);
    return all;
}

void THDescriptor::erase(PIType key)
{
    strings.erase(key);
    integers.erase(key);
    values.erase(key);
    std::erase(order, key);
}

PIType THScriptModel::typeID(const std::string &stringID)
{
    auto it = typeIDs.find(stringID);
    if (it != typeIDs.end())
        return it->second;
    // Identifiers of string identifiers lie outside printable codes.
    const PIType id = 0x7F000001u + PIType(typeIDs.size());
    typeIDs.emplace(stringID, id);
    return id;
}

std::vector<PIType> THScriptModel::events() const
{
    std::vector<PIType> list;
    for (const THPlayed &p : played)
        list.push_back(p.event);
    return list;
}

PIActionDescriptorProcs THScriptingDescriptorProcs()
{
    return PIActionDescriptorProcs{dMake,          dFree,        dGetType,        dGetKey,         dHasKey,
                                   dGetCount,      dClear,       dPutInteger,     dPutFloat,       dPutUnitFloat,
                                   dPutBoolean,    dPutEnumerated, dPutObject,    dPutList,        dPutReference,
                                   dPutData,       dPutZString,  dGetInteger,     dGetFloat,       dGetBoolean,
                                   dGetEnumerated, dGetObject,   dGetList,        dGetReference,   dGetDataLength,
                                   dGetData,       dGetZString,  dPutLargeInteger, dGetLargeInteger, dPutString,
                                   dGetString,     dPutClass,    dGetClass};
}

PIActionReferenceProcs THScriptingReferenceProcs()
{
    return PIActionReferenceProcs{rMake,          rFree,          rGetForm,       rGetDesiredClass,
                                  rPutName,       rPutIndex,      rPutIdentifier, rPutOffset,
                                  rPutEnumerated, rPutProperty,   rPutClass};
}

PIActionControlProcs THScriptingControlProcs()
{
    return PIActionControlProcs{cPlay, cGet, cPut, cStringToType, cTypeToString};
}

std::string THCode(PIType code)
{
    if (code >= 0x7F000000u)
        return "#" + std::to_string(code - 0x7F000000u);
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

// Control-binding descriptors: what binds, what is rejected (the first bad
// element ends the binding, earlier ones stay), the ranges the sliders get,
// and the value mapping of combo boxes.

#include "ZNCoreStackPaneTestSupport.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace {

// A good element, written out so that a case can break one key.
QString element(const QString &extra, const QString &widget = QStringLiteral("lumaSlider"))
{
    return QStringLiteral(R"({"widget": "%1", "label": "lumaLabel", "stack_item": "ZNCoreFilterDenoiseAI",
                             "key": "LumaAmount", "item_type": "sliderFloat" %2})")
        .arg(widget, extra);
}

struct Bound {
    ZNRef<PCStackCtrlr> stack{new PCStackCtrlr};
    DenoiseTestPane pane{false};

    explicit Bound(ZNCoreStackBundle *node = nullptr, bool optionsTabs = true)
    {
        ZNCoreStackPaneSetup setup;
        setup.node = node ? node : stack->denoiseAIBundle();
        setup.stackCtrlr = stack.get();
        setup.optionsTabsAllowed = optionsTabs;
        EXPECT_EQ(pane.bindBundle(setup), 0);
        pane.setEnabled(false);
    }
    int load(const QString &text) { return pane.loadControlDescriptorsJson(pane.bundle(), text.toUtf8().constData()); }
};

} // namespace

TEST(ZNCoreStackPaneDescriptor, RejectsBadElementsKeepingThoseBoundBefore)
{
    const QString good = element(QString());
    const struct {
        const char *name;
        QString text;
        int result;
        size_t bound;
    } cases[] = {
        {"no JSON", QStringLiteral("[{"), 1005, 0},
        {"an object at the top counts as empty", QStringLiteral(R"({"widget": "lumaSlider"})"), 0, 0},
        {"all good", QStringLiteral("[%1]").arg(good), 0, 1},
        {"no kind", QStringLiteral(R"([{"widget": "deblurCheck", "stack_item": "ZNCoreFilterDenoiseAI"}])"), 1016, 0},
        {"unknown kind", QStringLiteral("[%1]").arg(element(QString()).replace("sliderFloat", "sliderDouble")), 1016, 0},
        {"no stack item", QStringLiteral(R"([{"widget": "deblurCheck", "item_type": "checkbox"}])"), 1016, 0},
        {"stack item of another bundle",
         QStringLiteral("[%1]").arg(element(QString()).replace("ZNCoreFilterDenoiseAI", "ZNCoreFilterDetails")), 1016, 0},
        {"unknown key", QStringLiteral("[%1]").arg(element(QString()).replace("LumaAmount", "Luma")), 1016, 0},
        {"empty key", QStringLiteral("[%1]").arg(element(QString()).replace("LumaAmount", "")), 1016, 0},
        {"unknown widget", QStringLiteral("[%1]").arg(element(QString(), QStringLiteral("nothing"))), 1016, 0},
        {"unknown label", QStringLiteral("[%1]").arg(element(QString()).replace("lumaLabel", "nolabel")), 1016, 0},
        {"slider without label", QStringLiteral("[%1]").arg(element(QString()).remove(R"("label": "lumaLabel",)")),
         1016, 0},
        {"scale 0", QStringLiteral("[%1]").arg(element(QStringLiteral(R"(, "scale": 0)"))), 1016, 0},
        {"scale no number", QStringLiteral("[%1]").arg(element(QStringLiteral(R"(, "scale": "big")"))), 1016, 0},
        {"step 0", QStringLiteral("[%1]").arg(element(QStringLiteral(R"(, "step_size": 0)"))), 1016, 0},
        {"negative step", QStringLiteral("[%1]").arg(element(QStringLiteral(R"(, "step_size": -0.1)"))), 1016, 0},
        {"unknown range", QStringLiteral("[%1]").arg(element(QStringLiteral(R"(, "range": "minus150ToPlus150")"))),
         1016, 0},
        {"range on a check box",
         QStringLiteral(R"([{"widget": "deblurCheck", "stack_item": "ZNCoreFilterDenoiseAI", "key": "DeblurModelID",
                           "item_type": "checkbox", "range": "Actual"}])"),
         1016, 0},
        {"gradient on a plain slider",
         QStringLiteral("[%1]").arg(element(QStringLiteral(R"(, "gradient_colors": [[0, 0, 0], [9, 9, 9]])"))), 1016, 0},
        {"widget of another kind's class", QStringLiteral("[%1]").arg(element(QString()).replace("sliderFloat", "checkbox")),
         1016, 0},
        {"the same widget twice", QStringLiteral("[%1, %1]").arg(good), 1016, 1},
        {"an error after a good element", QStringLiteral("[%1, %2]").arg(good, element(QString(), "nothing")), 1016, 1},
        {"a combo without key",
         QStringLiteral(R"([{"widget": "plainCombo", "stack_item": "ZNCoreFilterDenoiseAI", "item_type": "combo"}])"), 0,
         1},
    };
    for (const auto &c : cases) {
        Bound bound;
        ZNLogCapture::clear();
        ZNLogCapture::start();
        EXPECT_EQ(bound.load(c.text), c.result) << c.name;
        ZNLogCapture::stop();
        EXPECT_EQ(bound.pane.items().size(), c.bound) << c.name;
        EXPECT_EQ(bound.pane.isEnabled(), c.result == 0) << c.name;
        if (c.result)
            EXPECT_TRUE(ZNLogCapture::lines().join(QLatin1Char('\n')).contains(QString::number(c.result))) << c.name;
    }
    ZNLogCapture::clear();
}

TEST(ZNCoreStackPaneDescriptor, RangesComeFromTheParameterDescriptionOrTheTables)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBundle *tone = stack->developGroup()->bundleWithClassID(QString::fromLatin1(PCModel::kBundleColorTone));
    ASSERT_TRUE(tone);
    Bound bound(tone);
    bound.pane.luma->setRange(-7, 7);
    bound.pane.chroma->setRange(-7, 7);
    const QString tone3 = QStringLiteral(R"({"widget": "lumaSlider", "label": "lumaLabel", "stack_item":
        "ZNCoreFilterColorTone", "key": "Contrast", "item_type": "sliderFloat", "range": "Automatic"})");
    const QString tone4 = QStringLiteral(R"({"widget": "chromaSlider", "label": "chromaLabel", "stack_item":
        "ZNCoreFilterColorTone", "key": "Exposure", "item_type": "sliderInt", "range": "Automatic", "scale": 10})");
    const QString steps = QStringLiteral(R"({"widget": "sharpenSlider", "label": "sharpenLabel", "stack_item":
        "ZNCoreFilterColorTone", "key": "Contrast", "item_type": "sliderSteppedDouble", "range": "Automatic",
        "step_size": 0.5})");
    ASSERT_EQ(bound.load(QStringLiteral("[%1, %2, %3]").arg(tone3, tone4, steps)), 0);
    // Kind 3 scales the parameter's -1..1; kind 4 ignores the scale.
    EXPECT_EQ(bound.pane.luma->minimum(), -100);
    EXPECT_EQ(bound.pane.luma->maximum(), 100);
    EXPECT_EQ(bound.pane.chroma->minimum(), -5);
    EXPECT_EQ(bound.pane.chroma->maximum(), 5);
    // -100..100 by 0.5: 401 values with one decimal.
    EXPECT_EQ(bound.pane.sharpen->stepCount(), 401);
    EXPECT_EQ(bound.pane.sharpen->decimals(), 1);
    EXPECT_DOUBLE_EQ(bound.pane.sharpen->minimum(), -100.0);

    // "Actual" and a table range on a plain slider keep the form's range.
    Bound kept;
    kept.pane.luma->setRange(-7, 7);
    ASSERT_EQ(kept.load(QStringLiteral("[%1]").arg(element(QStringLiteral(R"(, "range": "minus100ToPlus100")")))), 0);
    EXPECT_EQ(kept.pane.luma->minimum(), -7);
    EXPECT_EQ(kept.pane.luma->maximum(), 7);
    Bound actual;
    actual.pane.luma->setRange(-7, 7);
    ASSERT_EQ(actual.load(QStringLiteral("[%1]").arg(element(QStringLiteral(R"(, "range": "Actual")")))), 0);
    EXPECT_EQ(actual.pane.luma->maximum(), 7);
}

TEST(ZNCoreStackPaneDescriptor, BindingConnectsAndFindsRecords)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    DenoiseTestPane pane;
    ZNCoreStackPaneSetup setup;
    setup.node = stack->denoiseAIBundle();
    setup.stackCtrlr = stack.get();
    ASSERT_EQ(pane.bindBundle(setup), 0);
    ASSERT_EQ(pane.items().size(), 6u);
    ZNCoreStackItem *item = stack->denoiseAIBundle()->denoiseItem();
    ZNCoreStackPaneItemDesc *luma = pane.findItemDescByObjectName(QStringLiteral("lumaSlider"));
    ASSERT_TRUE(luma);
    EXPECT_EQ(pane.findRegionItem(pane.luma), luma);
    ZNCFRef<CFStringRef> key(CFStringCreateWithCString(nullptr, "LumaAmount", kCFStringEncodingUTF8));
    EXPECT_EQ(pane.findRegionItemDesc(item, key.get()), luma);
    EXPECT_FALSE(pane.findItemDescByObjectName(QStringLiteral("LumaSlider")));
    EXPECT_TRUE(item->hasRandomKey(key.get()));
    // The hold preview follows the descriptor's switch; the gradient its colours.
    EXPECT_FALSE(pane.luma->label()->holdEnabled());
    EXPECT_TRUE(pane.sharpen->label()->holdEnabled());
    EXPECT_EQ(pane.chroma->gradientColors().size(), 2);
    // Tab walks the sliders' number fields in descriptor order.
    EXPECT_EQ(pane.tabFocusList(), (QList<QWidget *>{pane.luma->lineEdit(), pane.chroma->lineEdit(),
                                                     pane.sharpen->lineEdit()}));
    EXPECT_TRUE(pane.isEnabled() || !stack->denoiseAIBundle()->enabled());
}

TEST(ZNCoreStackPaneDescriptor, ComboValuesMapThroughDataPropertiesOrIndex)
{
    Bound bound;
    ASSERT_EQ(bound.load(QStringLiteral(
                  R"([{"widget": "plainCombo", "stack_item": "ZNCoreFilterDenoiseAI", "key": "Style", "item_type": "combo"}])")),
              0);
    ZNCoreStackPaneItemDesc *record = bound.pane.findRegionItem(bound.pane.plainCombo);
    ASSERT_TRUE(record);
    VemoComboBoxBase *combo = bound.pane.plainCombo;
    const auto fill = [&](const QList<QVariant> &data) {
        combo->clear();
        for (int i = 0; i < data.size(); ++i)
            combo->addItem(QStringLiteral("Item %1").arg(i), data[i]);
        for (int i = 0; i < 3; ++i)
            combo->setProperty(QStringLiteral("MenuEntry%1").arg(i).toUtf8(), QVariant());
    };
    const struct {
        const char *name;
        QList<QVariant> data;
        QList<int> menuEntries;   // "MenuEntry<i>" properties, empty for none
        const char *valueType;
        int index;
        QVariant value;
    } cases[] = {
        {"bare items: index", {QVariant(), QVariant(), QVariant()}, {}, "", 2, 2},
        {"item data", {10, 20, 30}, {}, "", 1, 20},
        {"menu entries", {QVariant(), QVariant(), QVariant()}, {5, 7, 9}, "", 1, 7},
        {"data before menu entries", {10, 20, 30}, {5, 7, 9}, "", 2, 30},
        {"texts by data", {QStringLiteral("lo"), QStringLiteral("mid"), QStringLiteral("hi")}, {}, "string", 1,
         QStringLiteral("mid")},
        {"texts by item text", {QVariant(), QVariant(), QVariant()}, {}, "string", 2, QStringLiteral("Item 2")},
    };
    for (const auto &c : cases) {
        fill(c.data);
        for (int i = 0; i < c.menuEntries.size(); ++i)
            combo->setProperty(QStringLiteral("MenuEntry%1").arg(i).toUtf8(), c.menuEntries[i]);
        record->valueType = QString::fromLatin1(c.valueType);
        EXPECT_EQ(bound.pane.comboBoxIndexToValue(record, c.index), c.value) << c.name;
        EXPECT_EQ(bound.pane.comboBoxValueToIndex(record, c.value), c.index) << c.name;
    }
    // A value no item holds is taken as the index itself.
    fill({10, 20, 30});
    record->valueType.clear();
    EXPECT_EQ(bound.pane.comboBoxValueToIndex(record, 99), 99);
    record->valueType = QStringLiteral("string");
    EXPECT_EQ(bound.pane.comboBoxValueToIndex(record, QStringLiteral("item 1")), -1) << "matching is case-sensitive";
}

TEST(ZNCoreStackPaneDescriptor, UndoTextsOfEachKind)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    DenoiseTestPane pane;
    ZNCoreStackPaneSetup setup;
    setup.node = stack->denoiseAIBundle();
    setup.stackCtrlr = stack.get();
    ASSERT_EQ(pane.bindBundle(setup), 0);
    pane.luma->setLabelText(QStringLiteral("Noise && Grain"));
    pane.modelPane->setHeaderOnOffCheckedAndBlockSignals(true);
    const struct {
        QWidget *widget;
        const char *label;
        const char *value;
    } cases[] = {
        {pane.luma, "Noise & Grain", "50"},
        {pane.deblur, "Deblur", "Off"},
        {pane.modelPane, "AI Model", "On"},
        {pane.style, "Style", "High"},
    };
    for (const auto &c : cases) {
        QString label, value;
        pane.findRegionItem(c.widget)->labelAndValueText(label, value);
        EXPECT_EQ(label, QString::fromLatin1(c.label)) << c.label;
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.label;
    }
}

TEST(ZNCoreStackPaneDescriptor, TheOpacityRowBindsOnlyWhenItsWidgetsExist)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBundle *created = nullptr;
    ASSERT_EQ(stack->createBundle(QString::fromLatin1(PCModel::kGroupEffects), QString::fromLatin1(PCModel::kBundleVignette),
                                  &created),
              0);
    ZNRef<ZNCoreStackBundle> vignette(created);
    ASSERT_TRUE(vignette->hasBlendingOptions());

    // Without the options tabs the pane's own controls bind and the pane works.
    Bound without(vignette.get(), false);
    EXPECT_EQ(without.load(QStringLiteral("[]")), 0);
    EXPECT_TRUE(without.pane.items().empty());
    EXPECT_TRUE(without.pane.isEnabled());

    // The options tabs bring the opacity row, which the built-in element
    // binds after the pane's own controls.
    Bound with(vignette.get());
    auto *opacity = with.pane.findChild<VemoHSliderEditWidget *>(QStringLiteral("blendingOptionsOpacitySlider"));
    ASSERT_TRUE(opacity);
    EXPECT_EQ(with.load(QStringLiteral("[]")), 0);
    ZNCoreStackPaneItemDesc *record = with.pane.findRegionItem(opacity);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->stackItemClassID, QStringLiteral("blending_options"));
    EXPECT_EQ(opacity->maximum(), 100);
}

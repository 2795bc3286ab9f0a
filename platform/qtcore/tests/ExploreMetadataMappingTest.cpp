// Catalog metadata properties turned into a document-library metadata
// object and read back: what an exported file receives of the values, and
// how a template is laid over a photo's values.

#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/explore/ZNExploreMetadataReader.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <gtest/gtest.h>

TEST(ExploreMetadataMapping, ValuesSurviveTheDocumentMetadata)
{
    ZNExploreMetadataProperties props;
    props.setMake(QStringLiteral("Canon"));
    props.setModel(QStringLiteral("EOS 1300D"));
    props.setRating(3);
    props.setLabel(QStringLiteral("Red"));
    props.setKeywords({QStringLiteral("bird"), QStringLiteral("lake")});
    props.setLocation(48.5, 2.25);
    props.setHeadline(QStringLiteral("Heron"));
    props.setCreditLine(QStringLiteral("Ann Lee"));
    props.setLocationCity(QStringLiteral("Paris"));
    props.setJobIdentifier(QStringLiteral("J-7"));
    props.setSublocation(QStringLiteral("Quay"));
    props.setLocationISOCountryCode(QStringLiteral("FR"));
    props.setContactEmail(QStringLiteral("ann@example.org"));

    ZNMetaDataRef meta = props.makeZNMetadataCopy(true);
    ASSERT_NE(meta, nullptr);
    ZNExploreMetadataProperties back;
    ASSERT_EQ(ZNExploreMetadataReader::fromMetaData(meta, back), 0);
    ZNMetaDataRelease(meta);

    EXPECT_EQ(back.make(), QStringLiteral("Canon"));
    EXPECT_EQ(back.model(), QStringLiteral("EOS 1300D"));
    EXPECT_EQ(back.rating(), 3);
    EXPECT_EQ(back.label(), QStringLiteral("Red"));
    EXPECT_EQ(back.keywords(), (QStringList{QStringLiteral("bird"), QStringLiteral("lake")}));
    EXPECT_NEAR(back.latitude(), 48.5, 1e-6);
    EXPECT_EQ(back.headline(), QStringLiteral("Heron"));
    EXPECT_EQ(back.creditLine(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(back.locationCity(), QStringLiteral("Paris"));
    EXPECT_EQ(back.jobIdentifier(), QStringLiteral("J-7"));
    EXPECT_EQ(back.sublocation(), QStringLiteral("Quay"));
    EXPECT_EQ(back.locationISOCountryCode(), QStringLiteral("FR"));
    EXPECT_EQ(back.contactEmail(), QStringLiteral("ann@example.org"));

    // Without the user values, those stay out of the file.
    meta = props.makeZNMetadataCopy(false);
    ZNExploreMetadataProperties cameraOnly;
    ASSERT_EQ(ZNExploreMetadataReader::fromMetaData(meta, cameraOnly), 0);
    ZNMetaDataRelease(meta);
    EXPECT_EQ(cameraOnly.make(), QStringLiteral("Canon"));
    EXPECT_EQ(cameraOnly.rating(), ZNExploreMetadataProperties::kInvalidRating);
    EXPECT_TRUE(cameraOnly.keywords().isEmpty());
}

TEST(ExploreMetadataMapping, TemplateMergeAddsWordsAndSkipsEmptyValues)
{
    ZNExploreMetadataProperties photo;
    photo.setKeywords({QStringLiteral("bird")});
    photo.setCopyright(QStringLiteral("old"));
    photo.setHeadline(QStringLiteral("Heron"));
    ZNExploreMetadataProperties tmpl;
    tmpl.setKeywords({QStringLiteral("Bird"), QStringLiteral("studio")});
    tmpl.setCopyright(QStringLiteral("(c) Studio"));
    tmpl.setHeadline(QString());
    tmpl.setSubjectCode({});

    ZNExploreMetadataProperties added;
    added.mergeMetadata(photo, true);
    added.mergeLocked(tmpl, false, false);
    EXPECT_EQ(added.keywords(), (QStringList{QStringLiteral("bird"), QStringLiteral("studio")}));
    EXPECT_EQ(added.copyright(), QStringLiteral("(c) Studio"));
    EXPECT_EQ(added.headline(), QStringLiteral("Heron"));
    EXPECT_FALSE(added.isSet(ZNExploreMetadataProperties::kSubjectCode));

    ZNExploreMetadataProperties replaced;
    replaced.mergeMetadata(photo, true);
    replaced.mergeLocked(tmpl, true, true);
    EXPECT_EQ(replaced.keywords(), (QStringList{QStringLiteral("Bird"), QStringLiteral("studio")}));
    EXPECT_TRUE(replaced.headline().isEmpty());
    replaced.mergeLocked(replaced, false, false);   // itself: no deadlock, no change
    EXPECT_EQ(replaced.copyright(), QStringLiteral("(c) Studio"));
}

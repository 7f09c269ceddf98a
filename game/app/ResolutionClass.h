#pragma once

// One of the three picture size classes.
struct ResolutionClass {
    float width;
    float height;
    char directory[100];
};

inline constexpr ResolutionClass kSmallResource{400, 240, "img/SD"};
inline constexpr ResolutionClass kMediumResource{800, 480, "img/HD"};
inline constexpr ResolutionClass kLargeResource{1600, 960, "img/HDR"};

// The class for a visible width, compared in double precision with each
// class width times 1.2.
inline const ResolutionClass& resolutionClassForWidth(double width)
{
    if (width > static_cast<double>(kMediumResource.width) * 1.2)
        return kLargeResource;
    if (width > static_cast<double>(kSmallResource.width) * 1.2)
        return kMediumResource;
    return kSmallResource;
}

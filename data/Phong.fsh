!!ARBfp1.0
# Lighting program: per-pixel Phong lighting of one point light in the
# polygon's tangent frame, attenuated to zero at the light radius and
# shadowed through the light's distance cube map.
# Inputs: texcoord[0] texture coordinates; texcoord[1] vector to the light and
# texcoord[2] vector to the eye, both in the tangent frame, not normalised;
# texcoord[3] vector to the light over the radius, in scene coordinates.
# texture[0] base colour with the gloss in its alpha, texture[1] normal map,
# texture[3] distance cube map (as written by the distance program).
# program.local[0] ambient term, program.local[1] light colour.
OPTION ARB_precision_hint_nicest;
PARAM ambient = program.local[0];
PARAM lightColor = program.local[1];
PARAM unpack = { 1.0, 0.00392156862745, 0.0000153787004998, 0.0 };
# x: shininess; y, z: depth bias over the radius, proportional to the distance
# and growing as the light grazes the surface; w: constant bias (2 units of 1800).
PARAM constants = { 24.0, 0.004, 0.003, 0.0011 };
# The shadow is filtered over four taps around the lookup vector, offset by
# half a cube texel on each side across any face (1 texel = 2 / 512 of the
# distance to the face), in the corners of a tetrahedron so that every face
# sees them as a square; the mean of the four comparisons is the lit part.
PARAM tapSpread = { 0.0017, -0.0017, 0.25, 0.0 };
TEMP base, normal, stored, light, eye, halfway, terms, dist, bias, lit, colour;
TEMP tap, offset, shade;

TEX base, fragment.texcoord[0], texture[0], 2D;
TEX normal, fragment.texcoord[0], texture[1], 2D;

MAD normal.xyz, normal, 2.0, -1.0;
DP3 normal.w, normal, normal;
RSQ normal.w, normal.w;
MUL normal.xyz, normal, normal.w;

DP3 light.w, fragment.texcoord[1], fragment.texcoord[1];
RSQ light.w, light.w;
MUL light.xyz, fragment.texcoord[1], light.w;
DP3 eye.w, fragment.texcoord[2], fragment.texcoord[2];
RSQ eye.w, eye.w;
MUL eye.xyz, fragment.texcoord[2], eye.w;
ADD halfway.xyz, light, eye;
DP3 halfway.w, halfway, halfway;
RSQ halfway.w, halfway.w;
MUL halfway.xyz, halfway, halfway.w;

# terms: x diffuse, y specular, z attenuation, w shadow (1 lit, 0 in shadow).
DP3_SAT terms.x, normal, light;
DP3_SAT terms.y, normal, halfway;
POW terms.y, terms.y, constants.x;
MUL terms.y, terms.y, base.w;
# A bump never lights what faces away from the light: fade both terms out
# as the light sinks to the polygon's plane.
MUL_SAT lit.x, light.z, 4.0;
MUL terms.xy, terms, lit.x;

# d = |texcoord[3]|, the distance over the radius; attenuation (1 - d^2)^2.
DP3 dist.x, fragment.texcoord[3], fragment.texcoord[3];
SUB_SAT terms.z, 1.0, dist.x;
MUL terms.z, terms.z, terms.z;
MAX dist.x, dist.x, 1e-12;
RSQ dist.y, dist.x;
MUL dist.x, dist.x, dist.y;

# Shadow: a tap is lit when no surface nearer the light was stored in its
# direction. The bias covers the spread of distances across one cube texel,
# which grows with the distance and with the slope of the surface seen from
# the light.
MUL offset, dist.x, tapSpread;
ADD tap.xyz, fragment.texcoord[3], offset.xxxx;
TEX stored, tap, texture[3], CUBE;
DP3 shade.x, stored, unpack;
ADD tap.xyz, fragment.texcoord[3], offset.xyyy;
TEX stored, tap, texture[3], CUBE;
DP3 shade.y, stored, unpack;
ADD tap.xyz, fragment.texcoord[3], offset.yxyy;
TEX stored, tap, texture[3], CUBE;
DP3 shade.z, stored, unpack;
ADD tap.xyz, fragment.texcoord[3], offset.yyxy;
TEX stored, tap, texture[3], CUBE;
DP3 shade.w, stored, unpack;
MAX bias.x, light.z, 0.12;
RCP bias.x, bias.x;
MAD bias.x, bias.x, constants.z, constants.y;
MAD bias.x, dist.x, bias.x, constants.w;
ADD shade, shade, bias.x;
SUB shade, shade, dist.x;
CMP shade, shade, 0.0, 1.0;
DP4 terms.w, shade, tapSpread.z;

# colour = base * (ambient + light * diffuse) + light * specular, where light
# is the light colour attenuated and shadowed.
MUL lit.x, terms.z, terms.w;
MUL colour.xyz, lightColor, lit.x;
MAD lit.xyz, colour, terms.x, ambient;
MUL lit.xyz, lit, base;
MAD result.color.xyz, colour, terms.y, lit;
MOV result.color.w, 1.0;
END

!!ARBfp1.0
# Two-light program: the lighting program's per-pixel Phong lighting of two
# point lights at once, for the polygons both reach, each attenuated to zero
# at the light radius and shadowed through its own distance cube map. The
# sum is rounded once, where one pass per light rounds each part.
# Inputs: texcoord[0] texture coordinates; texcoord[1] and texcoord[4] vector
# to the first and second light, texcoord[2] vector to the eye, all in the
# tangent frame, not normalised; texcoord[3] and texcoord[5] vector to the
# first and second light over the radius, in scene coordinates.
# texture[0] base colour with the gloss in its alpha, texture[1] normal map,
# texture[3] and texture[4] the lights' distance cube maps.
# program.local[0] ambient term, program.local[1] and [2] the light colours.
OPTION ARB_precision_hint_nicest;
PARAM ambient = program.local[0];
PARAM lightColor0 = program.local[1];
PARAM lightColor1 = program.local[2];
PARAM unpack = { 1.0, 0.00392156862745, 0.0000153787004998, 0.0 };
# As in the lighting program: x shininess; y, z, w the depth bias.
PARAM constants = { 24.0, 0.004, 0.003, 0.0011 };
# The four shadow taps of the lighting program.
PARAM tapSpread = { 0.0017, -0.0017, 0.25, 0.0 };
TEMP base, normal, stored, light, eye, halfway, terms, dist, bias, lit, colour;
TEMP tap, offset, shade, sum, specular;

TEX base, fragment.texcoord[0], texture[0], 2D;
TEX normal, fragment.texcoord[0], texture[1], 2D;

MAD normal.xyz, normal, 2.0, -1.0;
DP3 normal.w, normal, normal;
RSQ normal.w, normal.w;
MUL normal.xyz, normal, normal.w;

DP3 eye.w, fragment.texcoord[2], fragment.texcoord[2];
RSQ eye.w, eye.w;
MUL eye.xyz, fragment.texcoord[2], eye.w;

# The first light: terms x diffuse, y specular, z attenuation, w shadow.
DP3 light.w, fragment.texcoord[1], fragment.texcoord[1];
RSQ light.w, light.w;
MUL light.xyz, fragment.texcoord[1], light.w;
ADD halfway.xyz, light, eye;
DP3 halfway.w, halfway, halfway;
RSQ halfway.w, halfway.w;
MUL halfway.xyz, halfway, halfway.w;
DP3_SAT terms.x, normal, light;
DP3_SAT terms.y, normal, halfway;
POW terms.y, terms.y, constants.x;
MUL terms.y, terms.y, base.w;
MUL_SAT lit.x, light.z, 4.0;
MUL terms.xy, terms, lit.x;
DP3 dist.x, fragment.texcoord[3], fragment.texcoord[3];
SUB_SAT terms.z, 1.0, dist.x;
MUL terms.z, terms.z, terms.z;
MAX dist.x, dist.x, 1e-12;
RSQ dist.y, dist.x;
MUL dist.x, dist.x, dist.y;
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
MUL lit.x, terms.z, terms.w;
MUL colour.xyz, lightColor0, lit.x;
MAD sum.xyz, colour, terms.x, ambient;
MUL specular.xyz, colour, terms.y;

# The second light: terms x diffuse, y specular, z attenuation, w shadow.
DP3 light.w, fragment.texcoord[4], fragment.texcoord[4];
RSQ light.w, light.w;
MUL light.xyz, fragment.texcoord[4], light.w;
ADD halfway.xyz, light, eye;
DP3 halfway.w, halfway, halfway;
RSQ halfway.w, halfway.w;
MUL halfway.xyz, halfway, halfway.w;
DP3_SAT terms.x, normal, light;
DP3_SAT terms.y, normal, halfway;
POW terms.y, terms.y, constants.x;
MUL terms.y, terms.y, base.w;
MUL_SAT lit.x, light.z, 4.0;
MUL terms.xy, terms, lit.x;
DP3 dist.x, fragment.texcoord[5], fragment.texcoord[5];
SUB_SAT terms.z, 1.0, dist.x;
MUL terms.z, terms.z, terms.z;
MAX dist.x, dist.x, 1e-12;
RSQ dist.y, dist.x;
MUL dist.x, dist.x, dist.y;
MUL offset, dist.x, tapSpread;
ADD tap.xyz, fragment.texcoord[5], offset.xxxx;
TEX stored, tap, texture[4], CUBE;
DP3 shade.x, stored, unpack;
ADD tap.xyz, fragment.texcoord[5], offset.xyyy;
TEX stored, tap, texture[4], CUBE;
DP3 shade.y, stored, unpack;
ADD tap.xyz, fragment.texcoord[5], offset.yxyy;
TEX stored, tap, texture[4], CUBE;
DP3 shade.z, stored, unpack;
ADD tap.xyz, fragment.texcoord[5], offset.yyxy;
TEX stored, tap, texture[4], CUBE;
DP3 shade.w, stored, unpack;
MAX bias.x, light.z, 0.12;
RCP bias.x, bias.x;
MAD bias.x, bias.x, constants.z, constants.y;
MAD bias.x, dist.x, bias.x, constants.w;
ADD shade, shade, bias.x;
SUB shade, shade, dist.x;
CMP shade, shade, 0.0, 1.0;
DP4 terms.w, shade, tapSpread.z;
MUL lit.x, terms.z, terms.w;
MUL colour.xyz, lightColor1, lit.x;
MAD sum.xyz, colour, terms.x, sum;
MAD specular.xyz, colour, terms.y, specular;

# colour = base * (ambient + both diffuse parts) + both specular parts.
MAD result.color.xyz, sum, base, specular;
MOV result.color.w, 1.0;
END

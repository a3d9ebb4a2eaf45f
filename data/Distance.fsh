!!ARBfp1.0
# Distance program of the shadow pass: writes the fragment's distance from
# the light, over the light radius, into the light's cube map. An 8-bit
# channel alone would band (1800 units in 255 steps), so the value is packed
# across red (coarse), green and blue (8 more bits each); the lighting
# program unpacks it with the weights 1, 1/255, 1/65025.
# Input: texcoord[0] = (light - vertex) / radius, exact under interpolation.
PARAM pack = { 1.0, 255.0, 65025.0, 0.0 };
PARAM carry = { 0.00392156862745, 0.00392156862745, 0.0, 0.0 };
TEMP d, enc;
DP3 d.x, fragment.texcoord[0], fragment.texcoord[0];
MAX d.x, d.x, 1e-12;
RSQ d.y, d.x;
MUL d.x, d.x, d.y;
# Beyond the radius the light has no effect: keep the largest value there
# rather than letting the coarse channel wrap round to zero.
MIN d.x, d.x, 0.99999;
MUL enc, d.x, pack;
FRC enc, enc;
# Take out of each channel what the next one holds, so every channel is a
# whole multiple of 1/255 and survives the 8-bit store exactly.
MAD enc.xy, -enc.yzzz, carry, enc;
MOV result.color.xyz, enc;
MOV result.color.w, 1.0;
END

// A page of every brand piece and palette, for looking at the look in a real
// web view and taking screenshots. Not part of the app's screens.
import { useState, useSyncExternalStore, type ReactNode } from "react";
import { AvatarFrame } from "../brand/AvatarFrame";
import { BrandEmoji } from "../brand/BrandEmoji";
import { EMOJI_GROUPS } from "../brand/emoji";
import { MascotView } from "../brand/MascotView";
import { MOODS, type Mood } from "../brand/moods";
import { HudScreen } from "../HudScreen";
import { Logo } from "../Logo";
import { Badge, Card, Input, Label } from "../primitives/basic";
import { Button, type ButtonVariant } from "../primitives/button";
import { Checkbox, RadioGroup, RadioGroupItem, Switch, ToggleGroup, ToggleGroupItem } from "../primitives/controls";
import { currentGround, PALETTES, subscribeTheme, useGround } from "../theme";
import { toast, TOAST_KINDS, type ToastKind } from "../toast";
import { FrameParts, SampleConversation } from "./FrameParts";
import "./gallery.css";

const VARIANTS: ButtonVariant[] = ["default", "destructive", "outline", "secondary", "ghost", "link"];

function Section({ id, index, title, children }: { id: string; index: number; title: string; children: ReactNode }) {
  return (
    <section className="bv-gallery-section" data-gallery={id}>
      <div data-hud="section-head">
        <span className="bv-gallery-num">{String(index).padStart(2, "0")}</span>
        <span>{title}</span>
        <span data-hud="rule" />
      </div>
      {children}
    </section>
  );
}

/** The palette on the page: its id, or its ground for the two ground palettes. */
function currentPalette(): string {
  return document.documentElement.getAttribute("data-palette") ?? currentGround();
}

export function Gallery() {
  const [, setTheme] = useGround();
  const [mood, setMood] = useState<Mood>("hello");
  // Follows the palette itself: two palettes on one ground give the same ground.
  const current = useSyncExternalStore(subscribeTheme, currentPalette, () => "dark");

  return (
    <HudScreen className="bv-gallery">
      <div className="hud-topbar">
        <Logo size="md" />
        <span className="hud-meta">Design system</span>
      </div>
      <div className="bv-gallery-body">
        <Section id="palettes" index={1} title="Palettes">
          <div className="bv-gallery-palettes">
            {PALETTES.map((p) => (
              <button
                key={p.id}
                className="bv-gallery-palette"
                data-on={current === p.id ? "" : undefined}
                data-palette-id={p.id}
                onClick={() => setTheme(p.id)}
              >
                <span className="bv-gallery-swatch">
                  {p.swatch.map((c) => (
                    <span key={c} style={{ background: c }} />
                  ))}
                </span>
                <strong>{p.name}</strong>
                <span className="bv-gallery-hint">{p.hint}</span>
              </button>
            ))}
          </div>
        </Section>

        <Section id="primitives" index={2} title="Primitives">
          <Card className="bv-gallery-card">
            <div className="bv-gallery-row">
              {VARIANTS.map((v) => (
                <Button key={v} variant={v}>
                  {v}
                </Button>
              ))}
            </div>
            <div className="bv-gallery-row">
              <Badge>default</Badge>
              <Badge variant="secondary">secondary</Badge>
              <Badge variant="destructive">destructive</Badge>
              <Badge variant="outline">outline</Badge>
              <Label>
                <Checkbox defaultChecked /> Checked
              </Label>
              <Label>
                <Switch defaultChecked /> On
              </Label>
              <RadioGroup defaultValue="a" className="bv-gallery-inline">
                <RadioGroupItem value="a" aria-label="A" />
                <RadioGroupItem value="b" aria-label="B" />
              </RadioGroup>
              <ToggleGroup type="single" variant="outline" spacing={0} defaultValue="day">
                <ToggleGroupItem value="day">Day</ToggleGroupItem>
                <ToggleGroupItem value="week">Week</ToggleGroupItem>
              </ToggleGroup>
            </div>
            <div className="bv-gallery-row">
              <Input placeholder="Search messages" style={{ maxWidth: 320 }} />
              {(Object.keys(TOAST_KINDS) as ToastKind[]).map((kind) => (
                <Button key={kind} size="sm" variant="outline" onClick={() => toast[kind]("toast." + kind, { description: "A sample toast." })}>
                  {kind}
                </Button>
              ))}
            </div>
          </Card>
        </Section>

        <Section id="logo" index={3} title="Logo">
          <div className="bv-gallery-row">
            <Logo size="sm" />
            <Logo size="md" />
            <Logo size="lg" />
            <Logo size="xl" />
            <span className="bv-gallery-plate" data-ground="light">
              <Logo size="lg" surface="light" />
            </span>
            <span className="bv-gallery-plate" data-ground="dark">
              <Logo size="lg" surface="dark" />
            </span>
          </div>
        </Section>

        <Section id="mascot" index={4} title="Mascot moods">
          <div className="bv-gallery-row">
            <MascotView mood={mood} className="bv-gallery-mascot-big" />
            <span className="hud-label">mood: {mood}</span>
          </div>
          <div className="bv-gallery-moods">
            {MOODS.map((m) => (
              <button key={m} className="bv-gallery-mood" data-mood-id={m} data-on={m === mood ? "" : undefined} onClick={() => setMood(m)}>
                <MascotView mood={m} />
                <span>{m}</span>
              </button>
            ))}
          </div>
        </Section>

        <Section id="emoji" index={5} title="Custom emoji">
          {EMOJI_GROUPS.map((group) => (
            <div key={group.title} className="bv-gallery-emoji-group">
              <span className="hud-label">{group.title}</span>
              <div className="bv-gallery-emoji">
                {group.names.map((name) => (
                  <BrandEmoji key={name} name={name} size={32} play="visible" />
                ))}
              </div>
            </div>
          ))}
          <div className="bv-gallery-row">
            <BrandEmoji name="fire" size={22} />
            <BrandEmoji name="fire" size={30} />
            <BrandEmoji name="fire" size={56} play="visible" />
            <BrandEmoji name="party" size={96} play="visible" />
          </div>
        </Section>

        <Section id="frames" index={6} title="Avatar frames">
          <div className="bv-gallery-row">
            {[0, 1, 2, 3, 4].map((level) => (
              <AvatarFrame key={level} level={level}>
                <span className="bv-gallery-face">L{level}</span>
              </AvatarFrame>
            ))}
          </div>
        </Section>

        <Section id="frame" index={7} title="Frame parts">
          <FrameParts />
        </Section>

        <Section id="conversation" index={8} title="Conversation">
          <SampleConversation />
        </Section>
      </div>
    </HudScreen>
  );
}

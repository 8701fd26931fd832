import { LoaderCircleIcon, TrashIcon, UploadIcon } from "lucide-react";
import { useEffect, useRef, useState, type ChangeEvent } from "react";
import type { Profile } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Input, Label } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { Switch } from "../../ui/primitives/controls";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { toast } from "../../ui/toast";
import { ZONE_NOT_SET } from "../../prefs/timeZones";
import { Avatar, pictureOf } from "./Avatar";
import { failureMessage } from "./openDm";
import {
  capField,
  formOf,
  photoProblem,
  PHOTO_TYPES,
  profileChanges,
  PROFILE_FIELDS,
  timeZoneChoices,
  type ProfileForm,
} from "./profileRules";

export type EditProfileDialogProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSaved: (profile: Profile) => void;
};

type PhoneShown = { was: boolean; now: boolean } | null;

/** The dialog in which the user edits the own profile, photo, phone visibility and time zone. */
export function EditProfileDialog({ open, onOpenChange, onSaved }: EditProfileDialogProps) {
  const { api } = useChat();
  const [loaded, setLoaded] = useState<Profile | null>(null);
  const [form, setForm] = useState<ProfileForm>(() => formOf(null));
  const [loadError, setLoadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [phone, setPhone] = useState<PhoneShown>(null);
  const [saving, setSaving] = useState(false);
  const [photoBusy, setPhotoBusy] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) return;
    let current = true;
    setError(null);
    setLoadError(null);
    setLoaded(null);
    setPhone(null);
    api.myProfile().then(
      (p) => {
        if (!current) return;
        setLoaded(p);
        setForm(formOf(p));
      },
      (failure: unknown) => current && setLoadError(failureMessage(failure, "Could not load your profile.")),
    );
    api.phoneShown().then(
      (shown) => current && setPhone({ was: shown, now: shown }),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [open, api]);

  // What the service holds now becomes what the form compares against.
  const takeSaved = (profile: Profile) => {
    setLoaded(profile);
    onSaved(profile);
  };

  const save = async () => {
    if (!loaded) return;
    const outcome = profileChanges(loaded, form);
    if ("error" in outcome) {
      setError(outcome.error);
      return;
    }
    setError(null);
    setSaving(true);
    let profile = loaded;
    try {
      if (Object.keys(outcome.changes).length > 0) {
        const answer = await api.updateProfile(outcome.changes);
        profile = { ...loaded, ...outcome.changes, ...(answer && typeof answer === "object" ? answer : {}) };
      }
      if (phone && phone.now !== phone.was) {
        try {
          await api.showPhone(phone.now);
        } catch (failure) {
          // The profile may already be saved: the form and the pane learn it before the failure shows.
          if (profile !== loaded) takeSaved(profile);
          throw failure;
        }
        setPhone({ was: phone.now, now: phone.now });
      }
      onSaved(profile);
      toast.saved("Profile saved");
      onOpenChange(false);
    } catch (failure) {
      setError(failureMessage(failure, "Could not save it."));
    } finally {
      setSaving(false);
    }
  };

  const choosePhoto = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    // Reset so that the same file can be chosen again.
    e.target.value = "";
    if (!file || !loaded) return;
    const problem = photoProblem(file);
    if (problem) {
      toast.error(problem);
      return;
    }
    setPhotoBusy(true);
    try {
      const answer = await api.uploadPhoto(file);
      const image = typeof answer?.image === "string" ? answer.image : ((await api.myProfile())?.image ?? null);
      takeSaved({ ...loaded, image });
      toast.saved("Photo updated");
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not upload it."));
    } finally {
      setPhotoBusy(false);
    }
  };

  const removePhoto = async () => {
    if (!loaded) return;
    setPhotoBusy(true);
    try {
      await api.removePhoto();
      takeSaved({ ...loaded, image: null });
      toast.saved("Photo removed");
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not remove it."));
    } finally {
      setPhotoBusy(false);
    }
  };

  const picture = pictureOf(loaded?.image);
  const ready = loaded !== null;
  const zones = timeZoneChoices(loaded?.timezone);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="bv-dialog bv-edit-profile">
        <DialogHeader>
          <DialogTitle>Edit your profile</DialogTitle>
          <DialogDescription>Your Torvane profile: what people in your workspaces see.</DialogDescription>
        </DialogHeader>
        {loadError ? (
          <p className="bv-form-error" role="alert">
            {loadError}
          </p>
        ) : (
          <form
            className="bv-edit-profile-form"
            inert={!ready}
            data-busy={ready ? undefined : ""}
            onSubmit={(e) => {
              e.preventDefault();
              void save();
            }}
          >
            <div className="bv-edit-profile-photo">
              {picture ? (
                <img src={picture} alt="" className="bv-edit-profile-picture" />
              ) : (
                <Avatar name={form.name.trim() || loaded?.name} size={96} />
              )}
              <Button type="button" variant="outline" size="sm" disabled={photoBusy} onClick={() => chooser.current?.click()}>
                {photoBusy ? <LoaderCircleIcon className="bv-spin" aria-hidden="true" /> : <UploadIcon aria-hidden="true" />} Upload a photo
              </Button>
              {picture && (
                <Button type="button" variant="ghost" size="sm" disabled={photoBusy} onClick={() => void removePhoto()}>
                  <TrashIcon aria-hidden="true" /> Remove
                </Button>
              )}
              <input
                ref={chooser}
                type="file"
                hidden
                accept={PHOTO_TYPES}
                aria-label="Photo"
                className="bv-photo-chooser"
                onChange={(e) => void choosePhoto(e)}
              />
            </div>
            <div className="bv-edit-profile-fields">
              {PROFILE_FIELDS.map((field) => (
                <div key={field.key} className="bv-field">
                  {field.key === "locationCity" && (
                    <label className="bv-switch-line">
                      <Switch
                        checked={phone?.now ?? false}
                        disabled={phone === null}
                        onCheckedChange={(on) => phone && setPhone({ ...phone, now: on })}
                      />
                      Show my phone to people in my workspaces
                    </label>
                  )}
                  <Label htmlFor={`bv-profile-${field.key}`}>{field.label}</Label>
                  <Input
                    id={`bv-profile-${field.key}`}
                    placeholder={field.placeholder}
                    value={form[field.key]}
                    onChange={(e) => setForm({ ...form, [field.key]: capField(field.key, e.target.value) })}
                  />
                </div>
              ))}
              <div className="bv-field">
                <Label htmlFor="bv-profile-timezone">Time zone</Label>
                <select
                  id="bv-profile-timezone"
                  className="bv-select"
                  value={form.timezone}
                  onChange={(e) => setForm({ ...form, timezone: e.target.value })}
                >
                  <option value={ZONE_NOT_SET}>Not set</option>
                  {zones.map((z) => (
                    <option key={z} value={z}>
                      {z.replaceAll("_", " ")}
                    </option>
                  ))}
                </select>
              </div>
            </div>
            {error && (
              <p className="bv-form-error" role="alert">
                {error}
              </p>
            )}
            <DialogFooter>
              <Button type="submit" disabled={!ready || saving}>
                {saving && <LoaderCircleIcon className="bv-spin" aria-hidden="true" />} Save changes
              </Button>
            </DialogFooter>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}

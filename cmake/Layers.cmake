# The one layer table of the build. Every library of ours, and every shared test-support
# library, has its place here, from the bottom up: a library links only libraries listed above it
# (rhv_library refuses anything else), so a dependency can never point up or go round in a circle.
# The order is by library, not by top folder: a folder's libraries may sit on different layers.
# A new library takes its place here before its CMakeLists.txt can name it.

rhv_layer(platform
  # The foundation both programs stand on; depends on nothing of ours.
  crl_platform_testing
  crl_platform_text
  crl_platform_encoding
  crl_platform_hashing
  crl_platform_curves
  crl_platform_threads
  crl_platform_time
  crl_platform_runtime
  crl_platform_identity
  crl_platform_language
  crl_platform_colors
  crl_platform_input
  crl_platform_search
  crl_platform_files
  crl_platform_json
  crl_platform_system
  crl_platform_system_testing
  crl_platform_access
  crl_platform_dialogs
  crl_platform_notifications
  crl_platform_archive
  crl_platform_storage
  crl_platform_crash
  crl_platform_writers
  crl_platform_watch
  crl_platform_clipboard
  crl_platform_secrets
)

rhv_layer(services
  # Project services that hold no document value: the undo history, watch folders, media volume
  # reachability, caption sidecar files.
  rhv_project_undo
  rhv_project_watch
  rhv_project_volumes
  rhv_export_captions
)

rhv_layer(document
  # The project document as copy-on-write values, their operations and checks.
  rhv_project_animation
  rhv_project_titles
  rhv_project_records
  rhv_project_clips
  rhv_project_tracks
  rhv_project_sequences
  rhv_project_bins
  rhv_project_model
  rhv_project_testing
)

rhv_layer(catalog
  # The built-in tables that make effects, transitions, looks and presets from document records.
  rhv_catalog_gradients
  rhv_catalog_effects
  rhv_catalog_effect_families
  rhv_catalog_backdrops
  rhv_catalog_transitions
  rhv_catalog_looks
  rhv_catalog_kinetic_moves
  rhv_catalog_aperture_moves
  rhv_catalog_music_visualization
  rhv_catalog_caption_styles
  rhv_catalog_clip_params
  rhv_catalog_color_tags
  rhv_catalog_testing
)

rhv_layer(file
  # The project file format: reading and writing every record of the document.
)

rhv_layer(commands
  # What changes the document and needs the catalogues to do so: the captions effect state, the
  # generic edits with the project's undo stack, and the edit command families.
  rhv_project_captions
  rhv_project_commands
  rhv_project_commands_transitions
)

rhv_layer(media
  # Probing and decoding media through FFmpeg, and the caches built from it.
)

rhv_layer(gpu
  # The graphics device, the GPU runtime and the compositor, on a software device.
  crl_gpu_software
  crl_gpu_device
  rhv_gpu_governor
  crl_gpu_vocabulary
  crl_gpu_adapters
  rhv_gpu_particles
  rhv_gpu_compositor
  rhv_gpu_transitions
  rhv_gpu_plates
  crl_gpu_runtime
  rhv_gpu_graphic_support
  rhv_gpu_generated_clips
)

rhv_layer(ui
  # The interface toolkit: elements, windows, input, the message pump, docking, rendering.
)

rhv_layer(context
  # The editor context: the one road by which edits enter the open project.
  rhv_app_context
)

rhv_layer(application
  # The editor program's own code.
  rhv_app_identity
)
